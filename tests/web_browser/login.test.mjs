// The login page: the user's own database login opens the screen, a wrong
// password is refused with the server's message and no session, and
// repeated failures lock the user out (the right password included) with
// a message of their own.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Browser } from './lib/browser.mjs';
import { Server } from './lib/server.mjs';
import { login } from './lib/screen.mjs';

// The message the login page shows (an alert region of the form).
function loginMessage(page) {
  return page.evaluate(`(document.querySelector('[role=alert]')?.textContent ?? '').trim()`);
}

describe('login on postgresql', () => {
  let server;
  let browser;
  before(async () => {
    server = await Server.start({ engineName: 'postgresql' });
    browser = await Browser.launch();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  test('the right login opens the screen, with the focus on the branch', async () => {
    const page = await browser.newPage();
    await login(page, server);
    await page.waitFor(`document.getElementById('medFilial')`, 'the screen');
    assert.equal(await page.focusedId(), 'medFilial');
    await page.close();
  });

  test('a wrong password is refused with the message and no session', async () => {
    const page = await browser.newPage();
    await login(page, server, { password: server.login.password + 'x' });
    // Which of the two was wrong is the server log's to say, not the page's.
    assert.equal(await loginMessage(page), 'Usuário ou senha inválidos.');
    assert.equal(await page.evaluate(`document.getElementById('medFilial')`), null);
    // The password typed is not given back in the page.
    assert.equal(await page.evaluate(`document.querySelector('input[type=password]').value`), '');
    assert.doesNotMatch(await page.evaluate('document.documentElement.outerHTML'), new RegExp(server.login.password));
    await page.close();
  });

  test('repeated failures refuse even the right password', async () => {
    const page = await browser.newPage();
    const first = await (async () => {
      await login(page, server, { password: 'errada' });
      return loginMessage(page);
    })();
    let limited = '';
    for (let attempt = 0; attempt < 30 && !limited; attempt++) {
      await login(page, server, { password: 'errada' });
      const message = await loginMessage(page);
      if (message !== first) limited = message;
    }
    assert.equal(limited, 'Muitas tentativas de entrada. Tente novamente mais tarde.', 'thirty failures in a row are never limited');
    await login(page, server);
    assert.equal(await loginMessage(page), limited);
    assert.equal(await page.evaluate(`document.getElementById('medFilial')`), null);
    await page.close();
  });
});
