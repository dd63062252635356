// The daily path without a mouse, as on the desktop: Tab through the
// screen in its order, the branch and the dates typed, F2 opening the
// branch list and a row picked with the arrows and Enter, then the save
// key and Esc. After every key the page's focus is the module's.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';
import { Server, engines } from './lib/server.mjs';
import { login, openDialog, waitDialog } from './lib/screen.mjs';
import { mergeStates, openDialogKind } from './lib/script_player.mjs';

// The stops of Tab from the branch on, as the form's tab order gives them
// (the unchecked "Lista" of each group is no stop).
const tabStops = ['medFilial', 'rbtTodosServico', 'rbtTodosDieta', 'depIni', 'depFin', 'medHoraIni', 'medHoraFim'];

for (const engineName of engines) {
  describe(`keyboard on ${engineName}`, () => {
    let server;
    let browser;
    let page;
    let state = null;
    const downloads = mkdtempSync(join(tmpdir(), 'vmq-keyboard-'));
    // The module's own focus, from the server's answers so far.
    const moduleFocus = async () => {
      await page.waitIdle();
      state = mergeStates(await page.takeEventAnswers(), state);
      return state?.screen.focused;
    };
    const key = async (name, options) => {
      await page.press(name, options);
      await page.waitIdle();
      const focused = await moduleFocus();
      if (!(await openDialog(page))) assert.equal(await page.focusedId(), focused, `after ${name}`);
    };

    before(async () => {
      server = await Server.start({ engineName });
      browser = await Browser.launch({ downloads });
      page = await browser.newPage();
      await login(page, server);
      await page.waitFor(`document.getElementById('medFilial')`, 'the screen');
      await page.waitIdle();
    });
    after(async () => {
      await browser?.close();
      await server?.stop();
      rmSync(downloads, { recursive: true, force: true });
    });

    test('the screen opens with the focus on the branch', async () => {
      assert.equal(await page.focusedId(), 'medFilial');
      assert.equal(await moduleFocus(), 'medFilial');
    });

    test('Tab and Shift+Tab walk the stops in the form\'s order', async () => {
      const walked = [await page.focusedId()];
      for (let i = 1; i < tabStops.length; i++) {
        await key('Tab');
        walked.push(await page.focusedId());
      }
      assert.deepEqual(walked, tabStops);
      for (let i = tabStops.length - 2; i >= 0; i--) {
        await key('Tab', { modifiers: ['Shift'] });
        assert.equal(await page.focusedId(), tabStops[i]);
      }
    });

    test('the branch, F2 and a pick with the arrows and Enter', async () => {
      assert.equal(await page.focusedId(), 'medFilial');
      await page.evaluate(`document.getElementById('medFilial').select()`);
      await page.type('0002');
      await key('Tab');
      assert.equal(await page.evaluate(`document.getElementById('edtFilial').value`), state.screen.controls.edtFilial.text);
      await key('Tab', { modifiers: ['Shift'] });
      assert.equal(await page.focusedId(), 'medFilial');
      await page.press('F2');
      const dialog = await waitDialog(page);
      assert.equal(dialog.role, 'dialog');
      await page.press('ArrowDown');
      await page.press('Enter');
      await page.waitIdle();
      assert.equal(await openDialog(page), null);
      await moduleFocus();
      assert.equal(await page.evaluate(`document.getElementById('medFilial').value`), state.screen.controls.medFilial.text);
      assert.equal(state.messages.length, 0, state.messages.join(' '));
    });

    test('the dates typed without separators, then the save shortcut', async () => {
      await page.tabTo('depIni');
      await page.type('01122026');
      await key('Tab');
      await page.type('31122026');
      await key('Tab');
      assert.equal(state.screen.controls.depIni.text, '01/12/2026');
      assert.equal(state.screen.controls.depFin.text, '31/12/2026');
      // The page's save key: F8 (Ctrl+S is the browser's own).
      await page.press('F8');
      const dialog = await waitDialog(page);
      assert.equal(dialog.role, 'dialog', 'F8 opens the save dialog');
      assert.equal(state.messages.length, 0);
      await page.press('Escape');
      await page.waitIdle();
      assert.equal(await openDialog(page), null, 'Esc closes the dialog');
      // The focus stays where the key was pressed.
      assert.equal(await moduleFocus(), 'medHoraIni');
      assert.equal(await page.focusedId(), 'medHoraIni');
    });

    test('F2 in a date opens the calendar on it; the arrows move the day, Enter takes it', async () => {
      await page.tabTo('depIni');
      await page.evaluate(`document.getElementById('depIni').select()`);
      await page.type('01122026');
      // Left and come back to: the field shows the module's "01/12/2026".
      await key('Tab');
      await key('Tab', { modifiers: ['Shift'] });
      assert.equal(await page.evaluate(`document.getElementById('depIni').value`), '01/12/2026');
      await page.press('F2');
      await waitDialog(page);
      assert.equal((await openDialogKind(page)).kind, 'calendar');
      assert.match(await page.evaluate(`document.querySelector('dialog[open]').innerText`), /dezembro de 2026/);
      await page.press('ArrowRight');
      await page.press('ArrowDown');
      await page.press('Enter');
      await page.waitIdle();
      assert.equal(await openDialog(page), null);
      assert.equal(await page.evaluate(`document.getElementById('depIni').value`), '09/12/2026');
      await key('Tab');
      assert.equal(state.screen.controls.depIni.text, '09/12/2026');
      assert.equal(await page.focusedId(), 'depFin');
    });

    // The page's keys for the tool buttons (the desktop's Ctrl+P, Ctrl+S
    // are the browser's own), each pressed in a field with a period given.
    test('the tool keys run what the tool buttons run', async () => {
      const keys = [
        { key: 'F8', modifiers: [], dialog: 'file', answer: 'Cancelar' },
        { key: 'F9', modifiers: ['Shift'], dialog: 'preview', answer: 'Fechar' },
      ];
      for (const { key: name, modifiers, dialog: kind, answer } of keys) {
        await page.tabTo('depFin');
        await page.press(name, { modifiers });
        await waitDialog(page);
        const dialog = await openDialogKind(page);
        assert.equal(dialog.kind, kind, `${modifiers.join('+')}${modifiers.length ? '+' : ''}${name}`);
        await page.clickElement(`[...document.querySelectorAll('dialog[open] .buttons button')].find((b) => b.textContent.trim() === '${answer}')`);
        await page.waitIdle();
        assert.equal(await openDialog(page), null);
        assert.equal(await moduleFocus(), 'depFin');
      }
      // Without a printer, print gives the PDF to download.
      await page.tabTo('depFin');
      const begun = browser.waitForBrowserEvent('Browser.downloadWillBegin');
      await page.press('F9');
      const { suggestedFilename } = await begun;
      assert.match(suggestedFilename, /\.pdf$/);
      await page.waitIdle();
      assert.equal(state.messages.length, 0, state.messages.join(' '));
    });

    test('F2 on a checked "Lista" opens its list, Esc closes it', async () => {
      await page.tabTo('rbtTodosDieta');
      await key('ArrowDown');
      assert.equal(state.screen.controls.rbtListaDieta.checked, true);
      assert.equal(await page.focusedId(), 'rbtListaDieta');
      await page.press('F2');
      const dialog = await waitDialog(page);
      assert.equal(dialog.role, 'dialog');
      await page.press('Escape');
      await page.waitIdle();
      assert.equal(await openDialog(page), null);
      assert.equal(await moduleFocus(), 'rbtListaDieta');
      await key('ArrowUp');
      assert.equal(state.screen.controls.rbtTodosDieta.checked, true);
    });
  });
}
