// The browser harness itself, on a page of its own served from this
// process: a fault here would show as a fault of the screen everywhere.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';

const page_html = `<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Ensaio</title>
<script src="/page.js" defer></script></head><body data-state="idle">
<label for="medFilial">Filial</label><input id="medFilial">
<label for="medHoraIni">Hora inicial</label><input id="medHoraIni">
<button id="sbtPrint">Imprimir</button>
<a id="baixar" href="/file.csv" download="mapa.csv">Baixar</a>
<p id="keys"></p></body></html>`;
// Every key the page sees, and a state that stays busy until the server's
// answer (here: the next turn of the page's event loop) came.
const page_js = `
document.addEventListener('keydown', (event) => {
  document.getElementById('keys').textContent += '[' + event.key + ']';
  if (event.key === 'F2') {
    event.preventDefault();
    document.body.dataset.state = 'busy';
    fetch('/answer').then((r) => r.text()).then((text) => {
      document.getElementById('medHoraIni').value = text;
      document.body.dataset.state = 'idle';
    });
  }
});`;

let server;
let origin;
let release;
let browser;
let page;
const downloads = mkdtempSync(join(tmpdir(), 'vmq-harness-downloads-'));

before(async () => {
  server = createServer((request, response) => {
    if (request.url === '/page.js') return response.end(page_js);
    if (request.url === '/file.csv') return response.end('a;b\r\n1;2\r\n');
    // The answer waits until the test releases it: the page stays busy.
    if (request.url === '/answer') {
      release = () => response.end('08:00');
      return undefined;
    }
    response.setHeader('Content-Type', 'text/html; charset=utf-8');
    return response.end(page_html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await Browser.launch({ downloads });
  page = await browser.newPage();
  await page.goto(origin + '/');
});

after(async () => {
  await browser?.close();
  server?.closeAllConnections();
  await new Promise((resolve) => server?.close(resolve));
  rmSync(downloads, { recursive: true, force: true });
});

test('keys reach the page with their names, characters as text', async () => {
  await page.click('#medFilial');
  assert.equal(await page.focusedId(), 'medFilial');
  await page.type('0a/:');
  await page.press('Tab');
  assert.equal(await page.evaluate(`document.getElementById('medFilial').value`), '0a/:');
  assert.equal(await page.focusedId(), 'medHoraIni');
  assert.equal(await page.evaluate(`document.getElementById('keys').textContent`), '[0][a][/][:][Tab]');
});

test('Tab order is followed to a control and the passed ones listed', async () => {
  await page.click('#medFilial');
  assert.deepEqual(await page.tabTo('sbtPrint'), ['medFilial', 'medHoraIni']);
});

test('waiting for idle waits for the answer, not for time', async () => {
  await page.click('#medHoraIni');
  await page.press('F2');
  assert.equal(await page.evaluate('document.body.dataset.state'), 'busy');
  let idle = false;
  const waited = page.waitIdle().then(() => { idle = true; });
  // Many turns of both event loops pass; the page stays busy.
  for (let i = 0; i < 20; i++) await page.evaluate('1');
  assert.equal(idle, false);
  release();
  await waited;
  assert.equal(await page.evaluate(`document.getElementById('medHoraIni').value`), '08:00');
});

test('the accessibility tree names the labelled controls', async () => {
  const nodes = await page.accessibilityTree();
  const named = (role, name) => nodes.some((n) => n.role?.value === role && n.name?.value === name);
  assert.ok(named('textbox', 'Filial'));
  assert.ok(named('textbox', 'Hora inicial'));
  assert.ok(named('button', 'Imprimir'));
});

test('a download lands in the folder under the name the server gave', async () => {
  const begun = browser.waitForBrowserEvent('Browser.downloadWillBegin');
  const done = browser.waitForBrowserEvent('Browser.downloadProgress', (p) => p.state === 'completed');
  await page.click('#baixar');
  const { suggestedFilename, guid } = await begun;
  await done;
  assert.equal(suggestedFilename, 'mapa.csv');
  assert.ok(readdirSync(downloads).includes(guid));
  assert.equal(readFileSync(join(downloads, guid), 'utf8'), 'a;b\r\n1;2\r\n');
});

test('a screenshot is a PNG', async () => {
  const file = join(downloads, 'shot.png');
  await page.screenshot(file);
  assert.deepEqual([...readFileSync(file).subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
});
