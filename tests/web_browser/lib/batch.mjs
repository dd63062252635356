// The batch run (`vmq35000 report`) for the same filter on the same
// engine: the files a download must equal.
import { spawnSync } from 'node:child_process';
import { executable, reportsDir } from './server.mjs';

export function runBatch(server, { from, to, out, variant, environment = {} }) {
  const database = server.engine.database;
  const args = ['report', '--engine', database.engine, '--db', database.database, '--reports', reportsDir,
    '--from', from, '--to', to, '--out', out];
  if (variant) args.push('--variant', variant);
  const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', ...environment };
  if (database.engine === 'postgresql') {
    args.push('--host', database.host, '--port', String(database.port), '--user', server.login.user,
      '--password-env', 'VMQ_WEB_TEST_PASSWORD');
    env.VMQ_WEB_TEST_PASSWORD = server.login.password;
  }
  const run = spawnSync(executable, args, { encoding: 'utf8', env, cwd: server.folder });
  if (run.status !== 0) throw new Error(`vmq35000 report failed (${run.status}): ${run.stderr}`);
  // What it said of the run ("... 375 rows, 14 pages").
  return run.stdout + run.stderr;
}
