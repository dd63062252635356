// The page as a user meets it: the login form, the screen's controls by
// their component names, and the dialogs the server opens. Everything is
// found as the page contract gives it (ids, data-kind, <dialog> with
// .message-text), never by the page's own script.
import { Browser } from './browser.mjs';

// Logs in through the form, as a user types it, and waits for the page
// the server answers (the screen, or the login page with its message).
export async function login(page, server, { user = server.login.user, password = server.login.password } = {}) {
  await page.goto(server.origin + '/');
  await page.waitFor(`document.querySelector('input[type=password]')`, 'the login form');
  await page.evaluate(`document.querySelector('form input:not([type=password]):not([type=hidden])').focus()`);
  await page.type(user);
  await page.evaluate(`document.querySelector('input[type=password]').focus()`);
  if (password) await page.type(password);
  const loaded = page.waitForEvent('Page.loadEventFired');
  await page.press('Enter');
  await loaded;
  await page.waitIdle();
}

// A browser with the screen open for the server's login; closed by the
// caller (await session.close()).
export async function openScreen(server, options = {}) {
  const browser = await Browser.launch(options);
  const page = await browser.newPage();
  await login(page, server);
  await page.waitFor(`document.getElementById('medFilial')`, 'the screen');
  await page.waitIdle();
  return { browser, page, close: () => browser.close() };
}

// The open dialog: its role, text and buttons' captions; null when none.
export function openDialog(page) {
  return page.evaluate(`(() => {
    const dialog = [...document.querySelectorAll('dialog')].find((d) => d.open);
    if (!dialog) return null;
    return {
      id: dialog.id,
      role: dialog.getAttribute('role'),
      text: dialog.querySelector('.message-text')?.textContent.trim() ?? '',
      buttons: [...dialog.querySelectorAll('button')].map((b) => b.textContent.trim()),
    };
  })()`);
}

export function waitDialog(page) {
  return page.waitFor(`[...document.querySelectorAll('dialog')].some((d) => d.open)`, 'a dialog').then(() => openDialog(page));
}

// Presses the open dialog's button of that caption, with the keyboard:
// Tab to it and Enter, as the desktop's dialogs are answered.
export async function answerDialog(page, caption) {
  const id = await page.evaluate(`(() => {
    const dialog = [...document.querySelectorAll('dialog')].find((d) => d.open);
    const button = dialog && [...dialog.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(caption)});
    if (!button) return null;
    if (!button.id) button.id = 'vmq-test-answer';
    return button.id;
  })()`);
  if (!id) throw new Error(`no open dialog with a button "${caption}"`);
  await page.evaluate(`document.getElementById(${JSON.stringify(id)}).focus()`);
  await page.press('Enter');
  await page.waitIdle();
}

// Gives the field the focus with the mouse, selects its text and types
// the new text over it, then waits for the server.
export async function typeInto(page, name, text) {
  await page.click('#' + name);
  await page.waitIdle();
  await page.evaluate(`(() => { const e = document.getElementById(${JSON.stringify(name)}); e.select?.(); })()`);
  if (text === '') await page.press('Backspace');
  else await page.type(text);
  await page.waitIdle();
}

// The controls the page drew, by id: kind, text, enabled, checked.
export function controls(page) {
  return page.evaluate(`Object.fromEntries([...document.querySelectorAll('[data-kind]')].map((e) => [e.id, {
    kind: e.dataset.kind, value: e.value ?? e.textContent, disabled: !!e.disabled, checked: e.checked ?? null,
  }]))`);
}
