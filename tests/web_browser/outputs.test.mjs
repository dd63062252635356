// The outputs from the browser: each format saved as a download, and each
// report variant of the list, is the batch run's file for the same filter; the preview shows the run's pages
// ("página N de M") as images the server gives; Cancelar ends a run that
// has not returned its first row, with the screen's message.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';
import { Server, engines } from './lib/server.mjs';
import { ScriptPlayer } from './lib/script_player.mjs';
import { openDialog, waitDialog, answerDialog } from './lib/screen.mjs';
import { runBatch } from './lib/batch.mjs';

// A fixed moment for what the PDF and the workbook record of their making.
const fixedTime = { SOURCE_DATE_EPOCH: '1796083200' };
const filter = ['open', 'type depIni 01122026', 'type depFin 31122026'];

// The parts of a workbook that hold its data (its properties record when
// it was made).
function workbookData(file) {
  const list = spawnSync('unzip', ['-Z1', file], { encoding: 'utf8' });
  assert.equal(list.status, 0, list.stderr);
  return Object.fromEntries(list.stdout.split('\n').filter((e) => e && !e.startsWith('docProps/'))
    .map((entry) => [entry, spawnSync('unzip', ['-p', file, entry]).stdout.toString('base64')]));
}

for (const engineName of engines) {
  describe(`outputs on ${engineName}`, () => {
    let server;
    let browser;
    const downloads = mkdtempSync(join(tmpdir(), 'vmq-outputs-'));
    const saved = mkdtempSync(join(tmpdir(), 'vmq-outputs-saved-'));
    before(async () => {
      server = await Server.start({ engineName, environment: fixedTime });
      browser = await Browser.launch({ downloads });
    });
    after(async () => {
      await browser?.close();
      await server?.stop();
      rmSync(downloads, { recursive: true, force: true });
      rmSync(saved, { recursive: true, force: true });
    });

    for (const format of ['pdf', 'xlsx', 'csv', 'html']) {
      test(`a ${format.toUpperCase()} download is the batch run's file`, async () => {
        const page = await browser.newPage();
        try {
          const player = new ScriptPlayer({ browser, page, server, downloads });
          const file = join(saved, `web.${format}`);
          for (const line of [...filter, `file ${file}`, 'click sbtSalvarComo']) await player.play(line);
          assert.deepEqual(player.shownMessages, []);
          const batch = join(saved, `batch.${format}`);
          runBatch(server, { from: '01/12/2026', to: '31/12/2026', out: batch, environment: fixedTime });
          if (format === 'xlsx') assert.deepEqual(workbookData(file), workbookData(batch));
          else assert.ok(readFileSync(file).equals(readFileSync(batch)), `${format} differs from the batch run's`);
        } finally {
          await page.close();
        }
      });
    }

    test('every report variant saved from the list is the batch run\'s', async () => {
      const page = await browser.newPage();
      try {
        const player = new ScriptPlayer({ browser, page, server, downloads });
        for (const line of filter) await player.play(line);
        const variants = await page.evaluate(`[...document.getElementById('cbbReportNames').options].map((o) => o.text)`);
        assert.ok(variants.length > 1, variants.join(', '));
        const contents = new Set();
        const batchContents = new Set();
        for (const variant of variants) {
          const file = join(saved, 'variant.csv');
          for (const line of [`select cbbReportNames "${variant}"`, `file ${file}`, 'click sbtSalvarComo']) await player.play(line);
          assert.deepEqual(player.shownMessages, [], variant);
          const batch = join(saved, 'variant-batch.csv');
          runBatch(server, { from: '01/12/2026', to: '31/12/2026', out: batch, variant });
          assert.ok(readFileSync(file).equals(readFileSync(batch)), `${variant} differs from the batch run's`);
          contents.add(readFileSync(file, 'utf8'));
          batchContents.add(readFileSync(batch, 'utf8'));
        }
        // Each choice in the list did reach the module: the page's files
        // differ where the batch run's do (the label sheet and roll share
        // their CSV).
        assert.ok(batchContents.size > 1);
        assert.equal(contents.size, batchContents.size);
      } finally {
        await page.close();
      }
    });

    test('the preview shows the run\'s pages, "página N de M", and pages through them', async () => {
      const page = await browser.newPage();
      try {
        const player = new ScriptPlayer({ browser, page, server, downloads });
        for (const line of filter) await player.play(line);
        await page.click('#sbtPreview');
        const total = await page.waitFor(`(() => {
          const preview = [...document.querySelectorAll('dialog')].find((d) => d.open);
          const m = preview && /página (\\d+) de (\\d+)/i.exec(preview.innerText);
          return m ? Number(m[2]) : 0;
        })()`, 'the preview with its page count');
        const batch = join(saved, 'preview.pdf');
        const said = runBatch(server, { from: '01/12/2026', to: '31/12/2026', out: batch });
        assert.equal(total, Number(/(\d+) pages/.exec(said)[1]));
        // The page shown is an image the server gave and the browser drew.
        const shown = await page.waitFor(`(() => {
          const img = [...document.images].find((i) => /^\\/preview\\/[^/]+\\/\\d+\\.png$/.test(new URL(i.src).pathname));
          return img && img.complete && img.naturalWidth > 0 ? new URL(img.src).pathname : '';
        })()`, 'a preview page drawn');
        assert.match(shown, /\/1\.png$/);
        await page.clickElement(`[...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent.trim() === 'Próxima')`);
        await page.waitFor(`(() => {
          const img = document.querySelector('dialog[open] img');
          return /página 2 de/i.test(document.querySelector('dialog[open]').innerText) && /\\/2\\.png$/.test(new URL(img.src).pathname) &&
            img.complete && img.naturalWidth > 0;
        })()`, 'the second page drawn');
        if (process.env.VMQ_WEB_SCREENSHOTS) {
          mkdirSync(process.env.VMQ_WEB_SCREENSHOTS, { recursive: true });
          await page.screenshot(join(process.env.VMQ_WEB_SCREENSHOTS, 'web-preview.png'));
        }
      } finally {
        await page.close();
      }
    });

    test('Cancelar ends a run still waiting for its first row', async () => {
      const definition = join(server.folder, 'reports', 'VMQ350.json');
      const original = readFileSync(definition, 'utf8');
      // The main query waits far longer than any test: only a cancel ends it.
      const delay = engineName === 'postgresql'
        ? 'CROSS JOIN (SELECT COUNT(*) AS C FROM pg_sleep(300)) DEMORA '
        : 'CROSS JOIN (WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 300000000) SELECT COUNT(*) AS C FROM N) DEMORA ';
      const from = 'FROM PRESCDIETA P ';
      assert.ok(original.includes(from));
      writeFileSync(definition, original.replaceAll(from, from + delay));
      const page = await browser.newPage();
      try {
        const player = new ScriptPlayer({ browser, page, server, downloads });
        for (const line of filter) await player.play(line);
        await page.click('#sbtPreview');
        await page.waitFor(`[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Cancelar' && b.offsetParent)`, 'Cancelar');
        await page.evaluate(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Cancelar' && b.offsetParent).id ||= 'vmq-test-cancel'`);
        const id = await page.evaluate(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Cancelar' && b.offsetParent).id`);
        await page.click('#' + id);
        const message = await waitDialog(page);
        assert.equal(message.text, 'Geração do relatório cancelada.');
        await answerDialog(page, 'OK');
        assert.equal(await openDialog(page), null);
        assert.deepEqual(readdirSync(downloads), []);
      } finally {
        await page.close();
        writeFileSync(definition, original);
      }
    });
  });
}
