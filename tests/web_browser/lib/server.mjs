// One `vmq35000 serve` of a test's own: a free loopback port, a settings
// file, a copy of the report definitions and a working folder in a
// temporary folder that goes with it. The engines are the bundled sample
// database and the PostgreSQL test server tools/test_servers.sh started.
import { spawn } from 'node:child_process';
import { copyFileSync, cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { patience } from './browser.mjs';

export const executable = required('VMQ35000_EXECUTABLE');
export const sampleDatabase = required('VMQ_SAMPLE_DB');
export const reportsDir = required('VMQ_REPORTS_DIR');

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the tests run under ctest)`);
  return value;
}

// The fields of a libpq connection string ("host=... port=...").
export function parseDsn(dsn) {
  return Object.fromEntries(dsn.trim().split(/\s+/).map((field) => {
    const at = field.indexOf('=');
    return [field.slice(0, at), field.slice(at + 1)];
  }));
}

// What an engine needs in the settings, and the login that opens it.
export function engine(name) {
  if (name === 'sqlite') {
    // The embedded engine has no login: the form takes any name.
    return { name, database: { engine: 'sqlite', database: sampleDatabase }, login: { user: 'ADMIN', password: '' } };
  }
  if (name === 'postgresql') {
    const dsn = process.env.VMQ_TEST_PG_DSN;
    // A server case never skips: without the server it fails, and says why.
    if (!dsn) throw new Error('VMQ_TEST_PG_DSN is not set: run the suite through tools/run_tests.sh');
    const f = parseDsn(dsn);
    return {
      name,
      database: { engine: 'postgresql', host: f.host, port: f.port, database: f.dbname },
      login: { user: f.user, password: f.password },
    };
  }
  throw new Error(`no engine ${name}`);
}

export const engines = ['sqlite', 'postgresql'];

async function freePort() {
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

function iniText(sections) {
  return Object.entries(sections).map(([section, keys]) =>
    `[${section}]\n` + Object.entries(keys).filter(([, v]) => v !== undefined).map(([k, v]) => `${k} = ${v}`).join('\n') + '\n',
  ).join('');
}

// Resolves when the server says it serves on the port ("serving on
// 127.0.0.1:PORT"), its own sign that it listens; a server that exits
// first ends the wait with its messages.
function waitListening(port, child, messages) {
  return new Promise((resolve, reject) => {
    let done = false;
    const timer = setTimeout(() => finish(new Error(`vmq35000 serve never said it serves on ${port}: ${messages()}`)), patience);
    const finish = (error) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (error) reject(error);
      else resolve();
    };
    const said = () => { if (messages().includes(`serving on 127.0.0.1:${port}`)) finish(); };
    child.stdout.on('data', said);
    child.stderr.on('data', said);
    child.once('exit', (code, signal) => finish(new Error(`vmq35000 serve exited (${code ?? signal}): ${messages()}`)));
  });
}

export class Server {
  // settings: further sections and keys ({ web: { idle_minutes: 1 } }).
  static async start({ engineName = 'sqlite', settings = {}, environment = {} } = {}) {
    const folder = mkdtempSync(join(tmpdir(), 'vmq-web-test-'));
    const reports = join(folder, 'reports');
    cpSync(reportsDir, reports, { recursive: true });
    const chosen = engine(engineName);
    // A copy of the sample, read as it is with its fixed dates, as by the
    // batch run's --db (the bundled file named in settings would be moved
    // to the current month).
    if (settings.database) {
      chosen.database = settings.database;
    } else if (chosen.database.engine === 'sqlite') {
      const copy = join(folder, 'sample.db');
      copyFileSync(sampleDatabase, copy);
      chosen.database = { ...chosen.database, database: copy };
    }
    for (let attempt = 1; ; attempt++) {
      const port = await freePort();
      const sections = {
        database: chosen.database,
        session: { branch: '0001' },
        reports: { dir: reports, print_pdf: join(folder, 'VMQ350.pdf'), preview_dir: join(folder, 'preview') },
        audit: { file: join(folder, 'outputs.jsonl') },
        ...settings,
        web: { listen: `127.0.0.1:${port}`, ...(settings.web ?? {}) },
      };
      const config = join(folder, 'vmq35000.ini');
      writeFileSync(config, iniText(sections));
      let errors = '';
      const child = spawn(executable, ['serve', '--config', config], {
        cwd: folder,
        stdio: ['ignore', 'pipe', 'pipe'],
        env: { ...process.env, HOME: folder, ...environment },
      });
      child.stdout.on('data', (chunk) => { errors = (errors + chunk).slice(-8000); });
      child.stderr.on('data', (chunk) => { errors = (errors + chunk).slice(-8000); });
      try {
        await waitListening(port, child, () => errors);
        return new Server({ child, folder, port, engine: chosen, messages: () => errors });
      } catch (error) {
        child.kill('SIGKILL');
        // Another process may have taken the port in between.
        if (attempt < 3 && /in use/i.test(errors)) continue;
        rmSync(folder, { recursive: true, force: true });
        throw error;
      }
    }
  }

  constructor({ child, folder, port, engine, messages }) {
    Object.assign(this, { child, folder, port, engine, messages });
    this.origin = `http://127.0.0.1:${port}`;
  }

  get login() {
    return this.engine.login;
  }

  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      const gone = new Promise((resolve) => this.child.once('exit', resolve));
      this.child.kill('SIGTERM');
      await gone;
    }
    rmSync(this.folder, { recursive: true, force: true });
  }
}
