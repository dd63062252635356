// `vmq35000 serve` under loopback clients, bounded in count and time:
//   sessions held   SESSIONS logins kept open at once (default 200), and the
//                   memory each idle one costs (PSS of the server and its
//                   session processes, before and after, per session);
//   round trips     events from every session, CLIENTS at a time, for at
//                   most SECONDS: requests/s and the p50/p99 of a round trip;
//   reports at once REPORTS sessions saving the map at the same moment:
//                   the slowest against one alone;
//   per output      one report in each format through the server against
//                   `vmq35000 report` for the same filter, RUNS pairs in
//                   turn, the median of the ratios.
// Prints one JSON object; bench/run_web_bench.sh makes the table.
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { Server } from '../../tests/web_browser/lib/server.mjs';
import { WebSession } from './web_client.mjs';

const options = Object.fromEntries(process.argv.slice(2).map((a) => a.replace(/^--/, '').split('=')));
const sessions = Number(options.sessions ?? 200);
const clients = Number(options.clients ?? 20);
const seconds = Number(options.seconds ?? 10);
const reports = Number(options.reports ?? 20);
const runs = Number(options.runs ?? 5);
const database = options.db;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
const now = () => Number(process.hrtime.bigint()) / 1e6;

// The proportional memory of a process and all its descendants, in KiB.
function treePss(pid) {
  let total = 0;
  const visit = (p) => {
    try {
      total += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))[1]);
      for (const task of readdirSync(`/proc/${p}/task`)) {
        for (const child of readFileSync(`/proc/${p}/task/${task}/children`, 'utf8').split(' ').filter(Boolean)) visit(child);
      }
    } catch { /* a process that ended meanwhile */ }
  };
  visit(pid);
  return total;
}

const filter = [
  { kind: 'type', name: 'depIni', text: '01122026' }, { kind: 'leave', name: 'depIni' },
  { kind: 'type', name: 'depFin', text: '31122026' }, { kind: 'leave', name: 'depFin' },
];

// One report saved through the session: the events of the filter, the
// save button and the format, then the download; its wall time in ms.
async function saveThrough(session, format) {
  const start = now();
  for (const event of filter) await session.event(event);
  let answer = await session.event({ kind: 'click', name: 'sbtSalvarComo' });
  if (answer.reply?.dialog) answer = await session.event({ kind: 'file', format });
  const file = (answer.downloads ?? [])[0];
  if (!file) throw new Error(`no download after the save: ${JSON.stringify(answer).slice(0, 300)}`);
  await session.download(file.url);
  return now() - start;
}

function batchMs(server, format) {
  const start = now();
  const out = join(server.folder, `batch.${format}`);
  const run = spawnSync(process.env.VMQ35000_EXECUTABLE, ['report', '--db', server.engine.database.database,
    '--reports', join(server.folder, 'reports'), '--from', '01/12/2026', '--to', '31/12/2026', '--out', out],
  { env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' }, cwd: server.folder });
  if (run.status !== 0) throw new Error(`vmq35000 report: ${run.stderr}`);
  return now() - start;
}

const server = await Server.start({
  settings: {
    ...(database ? { database: { engine: 'sqlite', database } } : {}),
    web: { max_sessions: sessions + reports + 10, report_workers: reports },
  },
});
const result = { sessions_asked: sessions };
const phase = (what) => process.stderr.write(`web_bench: ${what}\n`);
try {
  const login = server.login;
  phase(`${sessions} logins`);
  const baseline = treePss(server.child.pid);
  const held = [];
  const loginStart = now();
  for (let i = 0; i < sessions; i++) held.push(await WebSession.login(server.origin, login, i));
  result.login_ms_each = (now() - loginStart) / sessions;

  result.sessions_held = held.length;
  result.pss_kib_per_idle_session = (treePss(server.child.pid) - baseline) / held.length;

  phase('round trips');
  // Round trips: CLIENTS sessions at a time, each sending its next event as
  // soon as the last is answered, until SECONDS or 200 events a session.
  const latencies = [];
  const deadline = now() + seconds * 1000;
  let next = 0;
  const loop = async () => {
    for (let sent = 0; now() < deadline && sent < 200 * sessions / clients; sent++) {
      const session = held[next++ % held.length];
      const start = now();
      await session.event(sent % 2 ? { kind: 'focus', name: 'medHoraIni' } : { kind: 'focus', name: 'medHoraFim' });
      latencies.push(now() - start);
    }
  };
  const roundStart = now();
  await Promise.all(Array.from({ length: clients }, loop));
  const elapsed = (now() - roundStart) / 1000;
  latencies.sort((a, b) => a - b);
  Object.assign(result, { events: latencies.length, requests_per_second: latencies.length / elapsed,
    p50_ms: percentile(latencies, 50), p99_ms: percentile(latencies, 99) });

  phase(`${reports} reports at once`);
  // Reports at once, against one alone.
  const workers = held.slice(0, reports);
  result.one_report_ms = await saveThrough(workers[0], 'csv');
  const together = await Promise.all(workers.map((s) => saveThrough(s, 'csv')));
  Object.assign(result, { reports_at_once: workers.length, slowest_of_them_ms: Math.max(...together),
    fastest_of_them_ms: Math.min(...together) });

  phase('each output against the batch run');
  // Per output, pairs in turn.
  result.outputs = {};
  for (const format of ['csv', 'html', 'pdf', 'xlsx']) {
    const ratios = [];
    for (let i = 0; i < runs; i++) {
      const web = await saveThrough(held[0], format);
      ratios.push(web / batchMs(server, format));
    }
    result.outputs[format] = { web_over_batch: median(ratios) };
  }
  for (const session of held) await session.logout();
} finally {
  await server.stop();
}
process.stdout.write(JSON.stringify(result, null, 1) + '\n');
