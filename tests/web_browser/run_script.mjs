// A driver script (standard input, one command a line) played in headless
// Chromium against a `vmq35000 serve` of its own on the bundled sample
// database; writes a state line (one JSON object) for each `state`, as
// `vmq35000 drive` does. The equivalence test's browser column.
//
//   node run_script.mjs < SCRIPT
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';
import { Server } from './lib/server.mjs';
import { ScriptPlayer } from './lib/script_player.mjs';

const lines = readFileSync(0, 'utf8').split('\n').filter((line) => line.trim() !== '');
const downloads = mkdtempSync(join(tmpdir(), 'vmq-script-downloads-'));
let server;
let browser;
let status = 0;
try {
  server = await Server.start();
  browser = await Browser.launch({ downloads });
  const page = await browser.newPage();
  const player = new ScriptPlayer({ browser, page, server, downloads });
  for (const line of lines) {
    const state = await player.play(line);
    if (state) process.stdout.write(JSON.stringify(state) + '\n');
  }
} catch (error) {
  process.stderr.write(`run_script: ${error.stack ?? error}\n${server ? server.messages() : ''}\n`);
  status = 1;
} finally {
  await browser?.close();
  await server?.stop();
  rmSync(downloads, { recursive: true, force: true });
}
process.exitCode = status;
