// Headless Chromium driven through its DevTools protocol over a pipe
// (--remote-debugging-pipe): no port another process could reach, no
// third-party client, nothing fetched at build time. Each browser has a
// profile folder of its own, removed when it closes.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { writeFile } from 'node:fs/promises';
import { keyDefinition } from './keys.mjs';

// How long one protocol call or one awaited event may take before the
// test fails with what it waited for; a bound on a hang, not a guess at
// the machine's speed.
// The browser is the user's, not the program under test: a suite run with
// a moved clock (faketime preloaded into every process) moves the program's
// clock, while Chromium under that preload never finishes starting.
function browserEnvironment() {
  const env = { ...process.env };
  for (const name of Object.keys(env)) if (name.startsWith('FAKETIME')) delete env[name];
  if (env.LD_PRELOAD) {
    const kept = env.LD_PRELOAD.split(/[: ]+/).filter((lib) => lib && !lib.includes('faketime'));
    if (kept.length) env.LD_PRELOAD = kept.join(':');
    else delete env.LD_PRELOAD;
  }
  return env;
}

export const patience = Number(process.env.VMQ_BROWSER_PATIENCE_MS || 60000);

export function chromiumPath() {
  return process.env.VMQ_CHROMIUM || '/usr/bin/chromium';
}

function withTimeout(promise, what) {
  let timer;
  const bound = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`waited ${patience} ms for ${what}`)), patience);
  });
  return Promise.race([promise, bound]).finally(() => clearTimeout(timer));
}

class Connection {
  constructor(input, output) {
    this.output = output;
    this.next = 1;
    this.pending = new Map();
    this.listeners = new Set();
    let buffered = [];
    input.on('data', (chunk) => {
      let start = 0;
      for (let i = chunk.indexOf(0); i !== -1; i = chunk.indexOf(0, start)) {
        buffered.push(chunk.subarray(start, i));
        this.dispatch(JSON.parse(Buffer.concat(buffered).toString('utf8')));
        buffered = [];
        start = i + 1;
      }
      if (start < chunk.length) buffered.push(chunk.subarray(start));
    });
    input.on('close', () => {
      for (const { reject, method } of this.pending.values()) reject(new Error(`browser closed during ${method}`));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of [...this.listeners]) listener(message);
  }

  // `bounded`: false for a call whose caller bounds it itself (and names
  // what it waited for).
  send(method, params = {}, sessionId = undefined, bounded = true) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    const reply = new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
    this.output.write(JSON.stringify(message) + '\0');
    return bounded ? withTimeout(reply, method) : reply;
  }
}

export class Browser {
  static async launch({ downloads } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'vmq-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
      '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic', '--disable-extensions',
      '--disable-features=Translate,MediaRouter,OptimizationHints', '--lang=pt-BR',
      '--window-size=1280,900', 'about:blank',
    ];
    // Chromium's sandbox refuses to start as root; the hospital's users are
    // never root, and the sandbox stays on for them.
    if (process.getuid?.() === 0) args.unshift('--no-sandbox');
    const child = spawn(chromiumPath(), args, {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
      env: { ...browserEnvironment(), LANG: 'pt_BR.UTF-8', TZ: process.env.TZ || 'UTC' },
    });
    let errors = '';
    child.stderr.on('data', (chunk) => { errors = (errors + chunk).slice(-4000); });
    const browser = new Browser(child, new Connection(child.stdio[4], child.stdio[3]), profile);
    const exited = new Promise((_, reject) =>
      child.once('exit', (code) => reject(new Error(`chromium exited (${code}): ${errors}`))));
    exited.catch(() => {});
    await Promise.race([browser.connection.send('Browser.getVersion'), exited]);
    browser.downloads = downloads;
    return browser;
  }

  constructor(child, connection, profile) {
    this.child = child;
    this.connection = connection;
    this.profile = profile;
  }

  // A page in a browser context of its own (cookies and storage of its
  // own, as another person's browser), downloads going to the browser's
  // folder.
  async newPage() {
    const { browserContextId } = await this.connection.send('Target.createBrowserContext', { disposeOnDetach: true });
    if (this.downloads) {
      await this.connection.send('Browser.setDownloadBehavior',
        { behavior: 'allowAndName', downloadPath: this.downloads, eventsEnabled: true, browserContextId });
    }
    const { targetId } = await this.connection.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await this.connection.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId, browserContextId);
    await page.enable();
    return page;
  }

  // Every event of the browser's own session (downloads) that `test`
  // accepts, the first one after this call.
  waitForBrowserEvent(method, test = () => true) {
    return waitFor(this.connection, method, undefined, test);
  }

  async close() {
    const gone = new Promise((resolve) => this.child.once('exit', resolve));
    if (this.child.exitCode === null) {
      this.connection.send('Browser.close').catch(() => {});
      await gone;
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
}

function waitFor(connection, method, sessionId, test) {
  let listener;
  const event = new Promise((resolve) => {
    listener = (message) => {
      if (message.method === method && message.sessionId === sessionId && test(message.params)) {
        connection.listeners.delete(listener);
        resolve(message.params);
      }
    };
    connection.listeners.add(listener);
  });
  return withTimeout(event, method).finally(() => connection.listeners.delete(listener));
}

export class Page {
  constructor(browser, targetId, sessionId, browserContextId) {
    this.browser = browser;
    this.browserContextId = browserContextId;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.connection = browser.connection;
    this.responses = [];
    this.frames = [];
    this.consoleErrors = [];
    // The bodies of the server's answers to the page's events, in the order
    // the page sent them (each is the state after its event).
    this.eventRequests = [];
    this.connection.listeners.add((message) => {
      if (message.sessionId !== this.sessionId) return;
      if (message.method === 'Network.requestWillBeSent' && message.params.request.method === 'POST' &&
          new URL(message.params.request.url).pathname === '/event') {
        const request = { id: message.params.requestId, body: null };
        request.done = new Promise((resolve) => { request.resolve = resolve; });
        this.eventRequests.push(request);
      }
      if (message.method === 'Network.loadingFinished' || message.method === 'Network.loadingFailed') {
        const request = this.eventRequests.find((r) => r.id === message.params.requestId);
        if (request && message.method === 'Network.loadingFailed') request.resolve(null);
        if (request && message.method === 'Network.loadingFinished') {
          this.send('Network.getResponseBody', { requestId: request.id })
            .then(({ body, base64Encoded }) => request.resolve(base64Encoded ? Buffer.from(body, 'base64').toString('utf8') : body))
            .catch(() => request.resolve(null));
        }
      }
      if (message.method === 'Network.responseReceived') this.responses.push(message.params.response);
      if (message.method === 'Network.webSocketFrameReceived') this.frames.push(message.params.response.payloadData);
      if (message.method === 'Network.eventSourceMessageReceived') this.frames.push(message.params.data);
      if (message.method === 'Runtime.exceptionThrown') this.consoleErrors.push(message.params.exceptionDetails);
      if (message.method === 'Log.entryAdded' && message.params.entry.level === 'error')
        this.consoleErrors.push(message.params.entry);
    });
  }

  send(method, params = {}, bounded = true) {
    return this.connection.send(method, params, this.sessionId, bounded);
  }

  // The answers to the events sent since the last call, parsed, in order.
  async takeEventAnswers() {
    const taken = this.eventRequests.splice(0);
    const bodies = await Promise.all(taken.map((r) => r.done));
    return bodies.filter((b) => b).map((b) => JSON.parse(b));
  }

  waitForEvent(method, test = () => true) {
    return waitFor(this.connection, method, this.sessionId, test);
  }

  async enable() {
    await Promise.all(['Page.enable', 'Runtime.enable', 'Network.enable', 'Log.enable', 'DOM.enable',
      'Accessibility.enable'].map((method) => this.send(method)));
    await this.send('Emulation.setLocaleOverride', { locale: 'pt-BR' });
    await this.send('Emulation.setTimezoneOverride', { timezoneId: 'UTC' });
  }

  async goto(url) {
    const loaded = this.waitForEvent('Page.loadEventFired');
    const result = await this.send('Page.navigate', { url });
    if (result.errorText) throw new Error(`${url}: ${result.errorText}`);
    await loaded;
  }

  // The value of a page expression (awaited when it is a promise).
  async evaluate(expression, bounded = true) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true, userGesture: true }, bounded);
    if (exceptionDetails) {
      throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    }
    return result.value;
  }

  // Resolves once the page expression is truthy, re-checked on every change
  // of the document and every resource that finished loading (a
  // MutationObserver and load events, not a timer); its value.
  async waitFor(expression, what = expression) {
    const script = `new Promise((resolve) => {
      const stop = () => {
        observer.disconnect();
        document.removeEventListener('load', check, true);
        document.removeEventListener('error', check, true);
      };
      const check = () => { const value = (${expression}); if (value) { stop(); resolve(value); } };
      const observer = new MutationObserver(check);
      observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
      document.addEventListener('load', check, true);
      document.addEventListener('error', check, true);
      check();
    })`;
    return withTimeout(this.evaluate(script, false), what);
  }

  // The server has answered every event the page sent, or the page waits
  // for the user in a dialog (the page stays "busy" while one is open).
  // The page is idle when nothing of it waits on the server, a dialog
  // waiting for the user included; a dialog answered but still open while
  // its last questions come back is not idle yet.
  waitIdle() {
    return this.waitFor(`document.body && document.body.dataset.state === 'idle'`, 'data-state="idle"');
  }

  async press(name, { modifiers = [] } = {}) {
    const key = keyDefinition(name);
    const bits = modifiers.reduce((sum, m) => sum | { Alt: 1, Control: 2, Meta: 4, Shift: 8 }[m], 0);
    for (const m of modifiers) await this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...keyDefinition(m), modifiers: bits });
    const text = bits & ~8 ? undefined : key.text;
    await this.send('Input.dispatchKeyEvent',
      { type: text ? 'keyDown' : 'rawKeyDown', ...key, text, unmodifiedText: text, modifiers: bits });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key, text: undefined, modifiers: bits });
    for (const m of [...modifiers].reverse()) await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...keyDefinition(m), modifiers: 0 });
  }

  // Types the text one key at a time, as a keyboard does.
  async type(text) {
    for (const character of text) await this.press(character);
  }

  // Presses Tab until the element with `id` has the focus; the ids passed.
  async tabTo(id, { limit = 60 } = {}) {
    const passed = [];
    for (let i = 0; i < limit; i++) {
      const focused = await this.focusedId();
      if (focused === id) return passed;
      passed.push(focused);
      await this.press('Tab');
      await this.waitIdle();
    }
    throw new Error(`Tab never reached #${id}; passed ${passed.join(', ')}`);
  }

  focusedId() {
    return this.evaluate('document.activeElement ? document.activeElement.id : ""');
  }

  // A real mouse click in the middle of the element the selector finds.
  click(selector) {
    return this.clickElement(`document.querySelector(${JSON.stringify(selector)})`, selector);
  }

  // A real mouse click in the middle of the element the page expression
  // gives.
  async clickElement(expression, what = expression) {
    const box = await this.evaluate(`(() => {
      const element = (${expression});
      if (!element) return null;
      element.scrollIntoView({ block: 'center', inline: 'center' });
      const r = element.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    if (!box) throw new Error(`no element ${what} to click`);
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
    }
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
    await writeFile(file, Buffer.from(data, 'base64'));
  }

  async accessibilityTree() {
    const { nodes } = await this.send('Accessibility.getFullAXTree');
    return nodes;
  }

  async cookies() {
    const { cookies } = await this.send('Network.getCookies');
    return cookies;
  }

  async close() {
    await this.connection.send('Target.closeTarget', { targetId: this.targetId });
    await this.connection.send('Target.disposeBrowserContext', { browserContextId: this.browserContextId }).catch(() => {});
  }
}
