// The screen with the mouse: what was typed in a field reaches the module
// before the click that follows it, wherever the click lands (a radio that
// is no Tab stop, a search button, a tool button), so the module leaves
// the field, checks and normalises it as when the desktop's user clicks.
// Each case's steps also run through the scripted driver, whose messages,
// focus, texts and search rows the page must show.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';
import { Server } from './lib/server.mjs';
import { ScriptPlayer } from './lib/script_player.mjs';
import { runDriver } from './lib/driver.mjs';

const cases = [
  { what: 'a branch typed, then "Lista" and its search button', steps: ['type medFilial 2', 'click rbtListaServico', 'choose cancel', 'click btpServico'] },
  { what: 'an hour typed, then "Lista" of the diets', steps: ['type medHoraIni 2400', 'click rbtListaDieta'] },
  { what: 'a branch typed, then its search button', steps: ['type medFilial 2', 'pick cancel', 'click btpFilial'] },
  { what: 'an end date typed, then print', steps: ['type depIni 01122026', 'type depFin 3', 'click sbtPrint'] },
];

describe('the mouse after typing', () => {
  let server;
  let browser;
  const downloads = mkdtempSync(join(tmpdir(), 'vmq-mouse-'));
  before(async () => {
    server = await Server.start();
    browser = await Browser.launch({ downloads });
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    rmSync(downloads, { recursive: true, force: true });
  });

  for (const { what, steps } of cases) {
    test(what, async () => {
      const script = ['open', ...steps, 'state'];
      const [expected] = runDriver(script);
      const page = await browser.newPage();
      try {
        const player = new ScriptPlayer({ browser, page, server, downloads });
        let state;
        for (const line of script) state = await player.play(line);
        assert.deepEqual(player.shownMessages, expected.messages);
        assert.equal(state.screen.focused, expected.screen.focused);
        assert.equal(await page.focusedId(), expected.screen.focused);
        for (const name of ['medFilial', 'edtFilial', 'medHoraIni', 'depFin']) {
          assert.equal(state.screen.controls[name].text, expected.screen.controls[name].text, name);
        }
        assert.deepEqual(state.searches.map((s) => [s.title, s.rows]), expected.searches.map((s) => [s.title, s.rows]));
      } finally {
        await page.close();
      }
    });
  }
});
