// Printing from the browser to a CUPS queue of the server (a print
// service of the test's own, with_print_queue): the job reaches the queue
// and what cups-pdf printed has the batch run's pages. Run under
// with_print_queue, which names the queue in VMQ_TEST_PRINT_QUEUE.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { homedir, tmpdir, userInfo } from 'node:os';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';
import { Server, engines } from './lib/server.mjs';
import { ScriptPlayer } from './lib/script_player.mjs';
import { runBatch } from './lib/batch.mjs';

const queue = process.env.VMQ_TEST_PRINT_QUEUE;
if (!queue) throw new Error('VMQ_TEST_PRINT_QUEUE is not set: run under with_print_queue');

// The page count of a PDF (the printed one is cups-pdf's rendering, whose
// text no longer reads back as text).
function pages(file) {
  const run = spawnSync('pdfinfo', [file], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return Number(/^Pages:\s+(\d+)/m.exec(run.stdout)[1]);
}

// The jobs of the queue CUPS has finished, by id ("QUEUE-N").
function completedJobs() {
  const run = spawnSync('lpstat', ['-W', 'completed', '-o', queue], { encoding: 'utf8' });
  return run.stdout.split('\n').map((line) => line.split(/\s+/)[0]).filter(Boolean);
}

// The file cups-pdf wrote for the job: in its owner's home or its spool.
function printedFile(job) {
  const suffix = `job_${job.slice(job.lastIndexOf('-') + 1)}.pdf`;
  const folders = [join(userInfo().homedir ?? homedir(), 'PDF'), '/var/spool/cups-pdf'];
  const walk = (folder) => {
    if (!existsSync(folder)) return null;
    for (const entry of readdirSync(folder)) {
      const path = join(folder, entry);
      if (statSync(path).isDirectory()) { const found = walk(path); if (found) return found; }
      else if (entry.endsWith(suffix)) return path;
    }
    return null;
  };
  for (const folder of folders) { const found = walk(folder); if (found) return found; }
  return null;
}

// Waits for CUPS to finish a job it did not have before: CUPS tells no
// one, so lpstat is asked again every 50 ms until the job is done (bounded
// by the test's timeout; how soon it is done changes no result).
async function nextCompletedJob(before) {
  for (;;) {
    const job = completedJobs().find((j) => !before.includes(j));
    if (job && printedFile(job)) return job;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

for (const engineName of engines) {
  describe(`printing on ${engineName}`, () => {
    let server;
    let browser;
    const work = mkdtempSync(join(tmpdir(), 'vmq-print-'));
    before(async () => {
      server = await Server.start({ engineName, settings: { reports: { printer: queue } } });
      browser = await Browser.launch({ downloads: work });
    });
    after(async () => {
      await browser?.close();
      await server?.stop();
      rmSync(work, { recursive: true, force: true });
    });

    test('the map printed to the queue has the batch run\'s pages', async () => {
      const before = completedJobs();
      const page = await browser.newPage();
      try {
        const player = new ScriptPlayer({ browser, page, server, downloads: work });
        for (const line of ['open', 'type depIni 01122026', 'type depFin 31122026', 'click sbtPrint']) await player.play(line);
        assert.deepEqual(player.shownMessages, []);
      } finally {
        await page.close();
      }
      const job = await nextCompletedJob(before);
      const batch = join(work, 'batch.pdf');
      runBatch(server, { from: '01/12/2026', to: '31/12/2026', out: batch });
      const printed = printedFile(job);
      try {
        assert.ok(pages(batch) > 1);
        assert.equal(pages(printed), pages(batch));
      } finally {
        rmSync(printed, { force: true });
      }
    });
  });
}
