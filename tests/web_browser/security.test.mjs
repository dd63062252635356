// The web host as a hospital application must hold: strict headers on
// every answer, session cookies a script can not read or another site
// send, every state-changing request refused without the session's CSRF
// token, no path the client names reaching the file system, bounded
// requests, and a logout that ends the session for good.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';
import { Server, engines } from './lib/server.mjs';
import { login } from './lib/screen.mjs';
import { cookieHeader, http } from './lib/http.mjs';

function csrfToken(page) {
  return page.evaluate(`document.querySelector('meta[name=csrf-token]')?.content ?? ''`);
}

// A session opened with the login form from outside the browser: its
// cookie and CSRF token, and events sent as the page sends them.
async function formSession(server) {
  const login = await http(server.origin, '/login', { method: 'POST', body: new URLSearchParams(server.login).toString(),
    headers: { 'content-type': 'application/x-www-form-urlencoded' } });
  const cookie = (login.headers['set-cookie'] ?? []).map((c) => c.split(';')[0]).join('; ');
  const screen = await http(server.origin, '/', { headers: { cookie } });
  const token = /name="csrf-token" content="([^"]+)"/.exec(screen.body)?.[1] ?? '';
  const event = async (body) => JSON.parse((await http(server.origin, '/event', { method: 'POST', body: JSON.stringify(body),
    headers: { cookie, 'x-csrf-token': token, 'content-type': 'application/json' } })).body);
  await event({ kind: 'open' });
  return { cookie, event };
}

function assertStrictHeaders(answer, what) {
  const policy = answer.headers['content-security-policy'] ?? '';
  assert.match(policy, /default-src 'none'|default-src 'self'/, `${what}: ${policy}`);
  assert.match(policy, /frame-ancestors 'none'/, `${what}: ${policy}`);
  assert.doesNotMatch(policy, /unsafe-inline|unsafe-eval|\*/, `${what}: ${policy}`);
  assert.equal(answer.headers['x-content-type-options'], 'nosniff', what);
}

for (const engineName of engines) {
  describe(`security on ${engineName}`, () => {
    let server;
    let browser;
    let page;
    before(async () => {
      server = await Server.start({ engineName });
      browser = await Browser.launch();
      page = await browser.newPage();
      await login(page, server);
      await page.waitFor(`document.getElementById('medFilial')`, 'the screen');
    });
    after(async () => {
      await browser?.close();
      await server?.stop();
    });

    test('every kind of answer carries the strict headers', async () => {
      const cookie = await cookieHeader(page);
      const assets = await page.evaluate(`[...document.querySelectorAll('script[src], link[href]')].map((e) => e.getAttribute('src') ?? e.getAttribute('href'))`);
      assert.ok(assets.length > 0, 'the page loads no script of its own');
      const answers = {
        'the login page': await http(server.origin, '/'),
        'the screen': await http(server.origin, '/', { headers: { cookie } }),
        'an unknown path': await http(server.origin, '/nothing-here'),
        'a refused login': await http(server.origin, '/login', { method: 'POST',
          headers: { 'content-type': 'application/x-www-form-urlencoded' }, body: 'user=x&password=y' }),
      };
      for (const asset of assets) answers[asset] = await http(server.origin, asset);
      for (const [what, answer] of Object.entries(answers)) assertStrictHeaders(answer, what);
      for (const asset of assets) assert.equal(answers[asset].status, 200, asset);
      // No inline script: everything the page runs comes from its own files.
      const inline = await page.evaluate(`[...document.scripts].filter((s) => !s.src && s.textContent.trim()).length`);
      assert.equal(inline, 0);
    });

    test('the session cookie is HttpOnly, SameSite=Strict, 256 random bits', async () => {
      const cookies = await page.cookies();
      assert.ok(cookies.length > 0, 'no cookie after the login');
      for (const cookie of cookies) {
        assert.equal(cookie.httpOnly, true, cookie.name);
        assert.equal(cookie.sameSite, 'Strict', cookie.name);
        // Plain HTTP on loopback: a Secure cookie would never come back.
        assert.equal(cookie.secure, false, cookie.name);
        assert.ok(Buffer.byteLength(cookie.value) >= 43, `${cookie.name} is ${cookie.value.length} characters`);
      }
      assert.equal(await page.evaluate('document.cookie'), '');
    });

    test('a state-changing request without the right token changes nothing', async () => {
      const cookie = await cookieHeader(page);
      const token = await csrfToken(page);
      assert.ok(token.length >= 32, 'the page holds no CSRF token');
      const before = await page.evaluate(`document.getElementById('medHoraIni').value`);
      const event = JSON.stringify({ kind: 'type', name: 'medHoraIni', text: '1234' });
      const forged = [
        ['no token', { cookie, 'content-type': 'application/json' }],
        ['a wrong token', { cookie, 'content-type': 'application/json', 'x-csrf-token': token.replace(/.$/, (c) => (c === 'a' ? 'b' : 'a')) }],
        ['another site', { cookie, 'content-type': 'application/json', 'x-csrf-token': token, origin: 'http://example.invalid' }],
      ];
      for (const [what, headers] of forged) {
        const answer = await http(server.origin, '/event', { method: 'POST', headers, body: event });
        assert.equal(answer.status, 403, what);
      }
      const logout = await http(server.origin, '/logout', { method: 'POST', headers: { cookie } });
      assert.equal(logout.status, 403, 'a logout without the token');
      // The page, asking the server, still has the text it had.
      await page.evaluate(`document.getElementById('medHoraIni').focus()`);
      await page.waitIdle();
      assert.equal(await page.evaluate(`document.getElementById('medHoraIni').value`), before);
    });

    test('a login posted from another site is refused and opens no session', async () => {
      const answer = await http(server.origin, '/login', { method: 'POST', body: new URLSearchParams(server.login).toString(),
        headers: { 'content-type': 'application/x-www-form-urlencoded', origin: 'http://example.invalid' } });
      assert.equal(answer.status, 403);
      assert.equal(answer.headers['set-cookie'], undefined);
    });

    test('a download is its session\'s alone, only once, and on record with the address', async () => {
      const owner = await formSession(server);
      const other = await formSession(server);
      for (const [name, text] of [['depIni', '01122026'], ['depFin', '31122026']]) {
        await owner.event({ kind: 'type', name, text });
        await owner.event({ kind: 'leave', name });
      }
      const asked = await owner.event({ kind: 'click', name: 'sbtSalvarComo' });
      assert.ok(asked.reply?.dialog, JSON.stringify(asked).slice(0, 200));
      const saved = await owner.event({ kind: 'file', format: 'csv' });
      const url = saved.downloads?.[0]?.url ?? '';
      assert.match(url, /^\/download\/[0-9a-f]{64}$/);
      assert.equal((await http(server.origin, url)).status, 401, 'no session');
      assert.equal((await http(server.origin, url, { headers: { cookie: other.cookie } })).status, 404, 'another session');
      const taken = await http(server.origin, url, { headers: { cookie: owner.cookie } });
      assert.equal(taken.status, 200);
      assert.match(taken.headers['content-disposition'] ?? '', /attachment/);
      assertStrictHeaders(taken, 'a download');
      assert.equal((await http(server.origin, url, { headers: { cookie: owner.cookie } })).status, 404, 'taken again');
      // The output's record names where the request came from.
      const records = readFileSync(join(server.folder, 'outputs.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
      const record = records.at(-1);
      assert.deepEqual([record.action, record.format, record.result, record.remote_address], ['save', 'csv', 'done', '127.0.0.1']);
    });

    test('no path the client names reaches a file', async () => {
      const cookie = await cookieHeader(page);
      for (const path of ['/static/../vmq35000.ini', '/static/%2e%2e/vmq35000.ini', '/static/..%2fvmq35000.ini',
        '/download/../vmq35000.ini', '/download/' + 'a'.repeat(64), '/preview/../../vmq35000.ini/1.png',
        '/static//etc/passwd', '/vmq35000.ini']) {
        const answer = await http(server.origin, path, { headers: { cookie } });
        assert.ok(answer.status === 404 || answer.status === 400, `${path}: ${answer.status}`);
        assert.doesNotMatch(answer.body, /\[database\]|root:/, path);
      }
    });

    test('a request past the size limit is refused', async () => {
      const cookie = await cookieHeader(page);
      const token = await csrfToken(page);
      const huge = JSON.stringify({ kind: 'type', name: 'medFilial', text: 'x'.repeat(4 * 1024 * 1024) });
      const answer = await http(server.origin, '/event', { method: 'POST', body: huge,
        headers: { cookie, 'content-type': 'application/json', 'x-csrf-token': token } }).catch((error) => ({ status: error.code }));
      assert.ok(answer.status === 413 || answer.status === 400 || answer.status === 'ECONNRESET' || answer.status === 'EPIPE',
        `answered ${answer.status}`);
    });

    test('after the logout the old cookie opens nothing', async () => {
      const cookie = await cookieHeader(page);
      const token = await csrfToken(page);
      const loaded = page.waitForEvent('Page.loadEventFired');
      await page.click('form.logout button');
      await loaded;
      await page.waitFor(`document.querySelector('input[type=password]')`, 'the login page');
      const screen = await http(server.origin, '/', { headers: { cookie } });
      assert.doesNotMatch(screen.body, /id="medFilial"/);
      const event = await http(server.origin, '/event', { method: 'POST', body: JSON.stringify({ kind: 'state' }),
        headers: { cookie, 'content-type': 'application/json', 'x-csrf-token': token } });
      assert.ok(event.status === 401 || event.status === 403, `an event after the logout: ${event.status}`);
    });
  });
}

describe('security behind a TLS proxy', () => {
  let server;
  before(async () => {
    server = await Server.start({ settings: { web: { behind_proxy: 'yes' } } });
  });
  after(async () => {
    await server?.stop();
  });

  test('the session cookie is Secure as well', async () => {
    const answer = await http(server.origin, '/login', { method: 'POST', body: new URLSearchParams(server.login).toString(),
      headers: { 'content-type': 'application/x-www-form-urlencoded' } });
    assert.equal(answer.status, 303);
    const cookie = answer.headers['set-cookie']?.[0] ?? '';
    for (const flag of ['HttpOnly', 'SameSite=Strict', 'Secure']) assert.match(cookie, new RegExp(`; ${flag}(;|$)`), cookie);
  });
});
