// Plays a scripted driver's script (apps/headless/driver.cpp's commands)
// in the browser, as a user would do each step on the page: `type` clicks
// the field and types over its text, `focus` moves the focus there,
// `click` clicks, `select` picks the item of the list; `choose`, `pick`,
// `file` and `input` are the answers to the next dialog of their kind,
// given in that dialog when it opens; every message is answered "OK".
// `state` gives the driver's state line, read from the server's answers to
// the page's events since the last one.
import { rename } from 'node:fs/promises';
import { join } from 'node:path';
import { login } from './screen.mjs';

// The driver's script words: blanks separate them, a double-quoted word
// may hold blanks ("" is an empty word), a backslash escapes in quotes.
export function scriptWords(line) {
  const words = [];
  let i = 0;
  while (i < line.length) {
    if (line[i] === ' ' || line[i] === '\t') { i++; continue; }
    if (line[i] === '"') {
      let word = '';
      for (i++; i < line.length && line[i] !== '"'; i++) word += line[i] === '\\' ? line[++i] : line[i];
      words.push(word);
      i++;
    } else {
      const start = i;
      while (i < line.length && line[i] !== ' ' && line[i] !== '\t') i++;
      words.push(line.slice(start, i));
    }
  }
  return words;
}

// One state line from the answers since the last: the screen, module and
// report as the last answer has them, the messages, base calls and
// searches of them all in order (the driver's line holds those since the
// last line).
export function mergeStates(answers, previous) {
  const states = answers.map((a) => a.reply?.state ?? a.state).filter((s) => s && s.screen !== undefined);
  if (!states.length) return previous ? { ...previous, messages: [], base_calls: [], searches: [] } : null;
  const last = states[states.length - 1];
  return {
    ...last,
    messages: states.flatMap((s) => s.messages ?? []),
    base_calls: states.flatMap((s) => s.base_calls ?? []),
    searches: states.flatMap((s) => s.searches ?? []),
  };
}

// The dialog the page shows, as an expression of the page.
export const openDialogExpression = `[...document.querySelectorAll('dialog')].find((d) => d.open)`;

// The open dialog: what kind it is (a message, a search list of one pick
// or of many, a text prompt, a save dialog, the preview), its text and
// its buttons' captions; null when none is open.
export function openDialogKind(page) {
  return page.evaluate(`(() => {
    const d = ${openDialogExpression};
    if (!d) return null;
    const kind = d.getAttribute('role') === 'alertdialog' ? 'message'
      : d.classList.contains('preview') ? 'preview'
      : d.classList.contains('calendar') ? 'calendar'
      : d.querySelector('[role=grid] tbody input[type=checkbox]') || d.querySelector('[role=grid][aria-multiselectable=true]') ||
        [...d.querySelectorAll('.buttons button')].some((b) => b.textContent.trim() === 'Marcar todos') ? 'choose'
      : d.querySelector('[role=grid] tbody tr') ? 'pick'
      : d.querySelector('input[name=format]') ? 'file'
      : d.querySelector('input[type=text]') ? 'input' : 'unknown';
    return { kind, role: d.getAttribute('role'), text: d.querySelector('.message-text')?.textContent.trim() ?? '',
      buttons: [...d.querySelectorAll('.buttons button')].map((b) => b.textContent.trim()) };
  })()`);
}

export class ScriptPlayer {
  constructor({ browser, page, server, downloads }) {
    Object.assign(this, { browser, page, server, downloads });
    this.answers = { choose: [], pick: [], file: [], input: [] };
    this.lastState = null;
    this.loggedIn = false;
    // The texts of the message dialogs the page showed, in order, with
    // their roles and buttons checked as they came.
    this.shownMessages = [];
    // The rows each search list showed, in order: the server keeps a
    // list's rows out of the state (the page asks for them page by page),
    // so the state line's searches get the rows the user saw.
    this.shownSearchRows = [];
  }

  async play(line) {
    const words = scriptWords(line);
    if (!words.length || words[0].startsWith('#')) return null;
    const [command, ...args] = words;
    const page = this.page;
    switch (command) {
      case 'open':
        if (!this.loggedIn) {
          await login(page, this.server);
          this.loggedIn = true;
        } else {
          await page.goto(this.server.origin + '/');
        }
        await page.waitFor(`document.getElementById('medFilial')`, 'the screen');
        await page.waitIdle();
        break;
      case 'close':
        await page.click('[data-action=close]');
        break;
      case 'type':
        await page.click('#' + args[0]);
        await page.waitIdle();
        if (await page.focusedId() === args[0]) {
          await page.evaluate(`document.getElementById(${JSON.stringify(args[0])}).select()`);
          if (args[1] === '') await page.press('Backspace');
          else await page.type(args[1]);
        }
        break;
      case 'focus':
        await page.evaluate(`document.getElementById(${JSON.stringify(args[0])}).focus()`);
        break;
      case 'click':
        await page.click('#' + args[0]);
        break;
      case 'select':
        await page.evaluate(`(() => {
          const list = document.getElementById(${JSON.stringify(args[0])});
          list.focus();
          list.value = [...list.options].find((o) => o.text === ${JSON.stringify(args[1])}).value;
          list.dispatchEvent(new Event('change', { bubbles: true }));
        })()`);
        break;
      case 'choose':
        this.answers.choose.push(args.length === 1 && (args[0] === 'cancel' || args[0] === 'none') ? args[0]
          : args.join(',').split(',').filter(Boolean));
        return null;
      case 'pick':
        this.answers.pick.push(args[0]);
        return null;
      case 'file':
        this.answers.file.push(args[0] === 'none' || args[0] === '' ? null : args[0]);
        return null;
      case 'input':
        this.answers.input.push(args[0] === 'none' ? null : args[0]);
        return null;
      case 'state': {
        // The page keeps the text being typed until the field is left; the
        // driver's model has it as it is typed. The line is read with it
        // sent, as leaving the field would.
        await page.evaluate(`typeof flush === 'function' && flush()`);
        await page.waitIdle();
        this.lastState = mergeStates(await page.takeEventAnswers(), this.lastState);
        const shown = this.shownSearchRows.splice(0);
        if (this.lastState) {
          this.lastState.searches = this.lastState.searches.map((search, i) =>
            (search.rows?.length || !shown[i] ? search : { ...search, rows: shown[i] }));
        }
        return this.lastState;
      }
      default:
        throw new Error(`the browser has no counterpart for '${command}'`);
    }
    await this.settle();
    return null;
  }

  // Answers each dialog the last step opened until none is left.
  async settle() {
    const page = this.page;
    for (;;) {
      await page.waitIdle();
      const dialog = await openDialogKind(page);
      if (!dialog) return;
      if (dialog.kind === 'message') {
        if (!dialog.buttons.includes('OK')) throw new Error(`the message "${dialog.text}" has no "OK": ${dialog.buttons}`);
        this.shownMessages.push(dialog.text);
        await this.pressButton('OK');
      } else {
        await this.answer(dialog);
      }
    }
  }

  // A real click on the open dialog's button of that caption.
  async pressButton(caption) {
    await this.page.clickElement(`${openDialogExpression}?.querySelector('.buttons') &&
      [...${openDialogExpression}.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(caption)})`,
    `the button "${caption}" of the open dialog`);
    await this.page.waitIdle();
  }

  // A search list, a text prompt or a save dialog, answered from the queue
  // of its kind (none queued: cancelled, as the driver does).
  async answer(dialog) {
    const page = this.page;
    if (dialog.kind === 'choose' || dialog.kind === 'pick') {
      this.shownSearchRows.push(await page.evaluate(`[...${openDialogExpression}.querySelectorAll('tbody tr')]
        .map((tr) => [...tr.cells].filter((td) => !td.querySelector('input')).map((td) => td.textContent))`));
      const queue = dialog.kind === 'choose' ? this.answers.choose : this.answers.pick;
      const wanted = queue.shift();
      if (wanted === undefined || wanted === 'cancel' || (dialog.kind === 'pick' && wanted === 'none')) {
        return this.pressButton('Cancelar');
      }
      if (dialog.kind === 'choose') {
        const codes = wanted === 'none' ? [] : wanted;
        const missing = await page.evaluate(`(() => {
          const checks = [...${openDialogExpression}.querySelectorAll('tbody input[type=checkbox]')];
          const wanted = ${JSON.stringify(codes)};
          for (const check of checks) {
            if (wanted.includes(check.getAttribute('aria-label')) !== check.checked) check.id ||= 'vmq-check-' + Math.random().toString(36).slice(2);
          }
          return wanted.filter((code) => !checks.some((c) => c.getAttribute('aria-label') === code));
        })()`);
        if (missing.length) throw new Error(`the list shows no row ${missing.join(', ')}`);
        const toggle = await page.evaluate(`[...${openDialogExpression}.querySelectorAll('tbody input[type=checkbox]')]
          .filter((c) => ${JSON.stringify(codes)}.includes(c.getAttribute('aria-label')) !== c.checked).map((c) => c.id)`);
        for (const id of toggle) await page.click('#' + id);
      } else {
        await page.clickElement(`${openDialogExpression}.querySelectorAll('tbody tr')[${Number(wanted) - 1}]`);
      }
      return this.pressButton('OK');
    }
    if (dialog.kind === 'input') {
      const text = this.answers.input.shift();
      if (text === undefined || text === null) return this.pressButton('Cancelar');
      await page.evaluate(`(() => { const i = ${openDialogExpression}.querySelector('input[type=text]'); i.focus(); i.select(); })()`);
      await page.type(text);
      return this.pressButton('OK');
    }
    if (dialog.kind === 'file') {
      const path = this.answers.file.shift();
      if (path === undefined || path === null) return this.pressButton('Cancelar');
      const format = path.slice(path.lastIndexOf('.') + 1).toLowerCase();
      const begun = this.browser.waitForBrowserEvent('Browser.downloadWillBegin');
      const done = this.browser.waitForBrowserEvent('Browser.downloadProgress', (p) => p.state === 'completed');
      await page.clickElement(`${openDialogExpression}.querySelector('input[name=format][value=${JSON.stringify(format)}]')`,
        `the format ${format}`);
      await this.pressButton('Salvar');
      const { guid } = await begun;
      await done;
      await rename(join(this.downloads, guid), path);
      return undefined;
    }
    if (dialog.kind === 'preview') return this.pressButton('Fechar');
    throw new Error(`a dialog of an unknown kind is open: ${JSON.stringify(dialog)}`);
  }
}
