// Every refusal of the screen in the browser: the same message as the
// scripted driver gives for the same steps, shown in an alert dialog
// with "OK", and the focus where the module put it once it is answered.
// The cases are the steps; what the screen must say comes from the driver.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';
import { Server, engines } from './lib/server.mjs';
import { ScriptPlayer } from './lib/script_player.mjs';
import { runDriver } from './lib/driver.mjs';

const period = ['type depIni 01122026', 'type depFin 31122026'];
const cases = [
  { what: 'no period', steps: ['click sbtPrint'] },
  { what: 'no end date', steps: ['type depIni 01122026', 'click sbtPreview'] },
  { what: 'end before start', steps: ['type depIni 02122026', 'type depFin 01122026', 'click sbtSalvarComo'] },
  { what: 'a date that does not exist', steps: ['type depIni 31022026', 'type depFin 31122026', 'click sbtPrint'] },
  { what: 'start time only', steps: [...period, 'type medHoraIni 0800', 'click sbtPreview'] },
  { what: 'end time only', steps: [...period, 'type medHoraFim 0600', 'click sbtPrint'] },
  { what: 'an hour past the day, on leaving', steps: ['type medHoraIni 2400', 'focus medHoraFim'] },
  { what: 'minutes past the hour, on the output', steps: [...period, 'type medHoraIni 0800', 'type medHoraFim 0975', 'click sbtPrint'] },
  { what: 'a branch that does not exist', steps: ['type medFilial 9', 'focus rbtTodosServico'] },
  { what: 'an empty branch', steps: ['type medFilial ""', 'focus rbtTodosServico'] },
  { what: 'service list with nothing chosen', steps: [...period, 'click rbtListaServico', 'choose cancel', 'click sbtPrint'] },
  { what: 'diet list with nothing chosen', steps: [...period, 'click rbtListaDieta', 'choose cancel', 'click sbtPreview'] },
];

for (const engineName of engines) {
  describe(`refusals on ${engineName}`, () => {
    let server;
    let browser;
    const downloads = mkdtempSync(join(tmpdir(), 'vmq-refusals-'));
    before(async () => {
      server = await Server.start({ engineName });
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
        assert.ok(expected.messages.length > 0, `the driver refuses nothing for ${what}`);
        const page = await browser.newPage();
        try {
          const player = new ScriptPlayer({ browser, page, server, downloads });
          for (const line of script.slice(0, -1)) await player.play(line);
          const state = await player.play('state');
          assert.deepEqual(player.shownMessages, expected.messages);
          assert.deepEqual(state.messages, expected.messages);
          assert.equal(await page.focusedId(), expected.screen.focused);
          assert.equal(state.screen.focused, expected.screen.focused);
          assert.deepEqual(state.base_calls, expected.base_calls);
        } finally {
          await page.close();
        }
      });
    }
  });
}
