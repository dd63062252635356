// The scripted driver (`vmq35000 drive`) on the same sample database and
// report definitions: the reference the browser's states are held to.
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { executable, reportsDir, sampleDatabase } from './server.mjs';

// The driver's state lines for the script.
export function runDriver(lines, { database = sampleDatabase } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'vmq-driver-'));
  try {
    cpSync(reportsDir, join(folder, 'reports'), { recursive: true });
    const run = spawnSync(executable, ['drive', '--db', database, '--reports', join(folder, 'reports'),
      '--print-pdf', join(folder, 'VMQ350.pdf'), '--preview-dir', join(folder, 'preview')], {
      cwd: folder,
      input: lines.join('\n') + '\n',
      encoding: 'utf8',
      env: { ...process.env, HOME: folder, QT_QPA_PLATFORM: 'offscreen' },
    });
    if (run.status !== 0) throw new Error(`vmq35000 drive failed (${run.status}): ${run.stderr}`);
    return run.stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
