// The service search over 100,000 services of one branch (a database
// generated for the test): the list opens with its first rows, holds only
// the rows it shows (paged from the server, not the whole list in the
// page), reaches the last service with End, and the service checked there
// becomes the screen's selection.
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

  test('the list pages its rows and the last one is chosen', async () => {
    const { page } = session;
    await page.click('#rbtListaServico');
    await page.waitIdle();
    await page.press('F2');
    await waitDialog(page);
    await page.waitIdle();
    const rowsIn = `document.querySelectorAll('dialog[open] [role=row][data-code], dialog[open] [role=option][data-code]')`;
    const first = await page.evaluate(`${rowsIn}[0].dataset.code`);
    const held = await page.evaluate(`${rowsIn}.length`);
    assert.ok(held > 0 && held < 5000, `the page holds ${held} rows`);
    assert.notEqual(first, `Z${String(services).padStart(6, '0')}`);
    await page.evaluate(`${rowsIn}[0].focus()`);
    await page.press('End');
    const last = `Z${String(services).padStart(6, '0')}`;
    await page.waitFor(`[...${rowsIn}].some((r) => r.dataset.code === '${last}')`, 'the last service');
    assert.ok(await page.evaluate(`${rowsIn}.length`) < 5000, 'End loaded the whole list into the page');
    await page.evaluate(`[...${rowsIn}].find((r) => r.dataset.code === '${last}').focus()`);
    await page.press(' ');
    await page.waitIdle();
    await page.press('Enter');
    await page.waitIdle();
    assert.equal(await openDialog(page), null);
    const state = mergeStates(await page.takeEventAnswers(), null);
    assert.match(state.screen.stListaServico, new RegExp(last));
  });
});
