// The service search over 100,000 services of one branch (a database
// generated for the test): the list opens with its first rows and the
// whole count, holds only the rows it has shown (paged from the server,
// not the whole list in the page), asks for more when scrolled to its
// end, and finds the last service through its filter; the services
// checked become the screen's selection.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Server, sampleDatabase } from './lib/server.mjs';
import { openScreen, openDialog, waitDialog } from './lib/screen.mjs';
import { mergeStates } from './lib/script_player.mjs';

const services = 100000;

describe('a search with 100,000 services', () => {
  const folder = mkdtempSync(join(tmpdir(), 'vmq-search-'));
  const database = join(folder, 'services.db');
  let server;
  let session;
  before(async () => {
    copyFileSync(sampleDatabase, database);
    chmodSync(database, 0o600);
    const made = spawnSync('sqlite3', [database, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${services})
      INSERT INTO SERVICO SELECT printf('Z%06d', i), 'Serviço de teste ' || i, '0001', 'D', '1' FROM n;`], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
    server = await Server.start({ settings: { database: { engine: 'sqlite', database } } });
    session = await openScreen(server);
  });
  after(async () => {
    await session?.close();
    await server?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  test('the list pages its rows from the server; a row of a later page and one found by the filter are chosen', async () => {
    const { page } = session;
    await page.click('#rbtListaServico');
    await page.waitIdle();
    await page.click('#btpServico');
    await waitDialog(page);
    const rows = `[...document.querySelectorAll('dialog[open] tbody tr')]`;
    const code = (row) => `${row}.querySelector('input[type=checkbox]').getAttribute('aria-label')`;
    const total = await page.evaluate(`Number(document.querySelector('dialog[open] [role=grid]').getAttribute('aria-rowcount')) - 1`);
    const sample = await page.evaluate(`document.querySelectorAll('dialog[open] tbody tr').length`);
    assert.ok(total >= services, `the list counts ${total} rows`);
    assert.ok(sample > 0 && sample < 1000, `the page holds ${sample} of ${total} rows`);
    assert.match(await page.evaluate(`document.querySelector('dialog[open] [role=status]').textContent`),
      new RegExp(`^${sample} de ${total} linhas$`));
    // Scrolled to its end, the list asks the server for the next rows.
    await page.evaluate(`(() => { const box = document.querySelector('dialog[open] .rows'); box.scrollTop = box.scrollHeight; })()`);
    const more = await page.waitFor(`${rows}.length > ${sample} && ${rows}.length`, 'the next rows');
    assert.ok(more < 2000, `one scroll loaded ${more} rows`);
    const wanted = await page.evaluate(`${code(`${rows}[${more - 1}]`)}`);
    await page.clickElement(`${rows}[${more - 1}].querySelector('input[type=checkbox]')`);
    // The last service, far past what was shown, through the filter.
    const last = `Z${String(services).padStart(6, '0')}`;
    await page.evaluate(`document.querySelector('dialog[open] input[type=search]').focus()`);
    await page.type(last);
    await page.waitFor(`${rows}.length === 1 && ${code(`${rows}[0]`)} === '${last}'`, `the filter down to ${last}`);
    await page.clickElement(`${rows}[0].querySelector('input[type=checkbox]')`);
    await page.clickElement(`[...document.querySelectorAll('dialog[open] .buttons button')].find((b) => b.textContent.trim() === 'OK')`);
    await page.waitIdle();
    assert.equal(await openDialog(page), null);
    const state = mergeStates(await page.takeEventAnswers(), null);
    for (const chosen of [wanted, last]) {
      assert.ok(state.screen.stListaServico.includes(chosen), `${chosen} not in ${state.screen.stListaServico}`);
    }
  });
});
