// A loopback client of `vmq35000 serve` as the page speaks to it, for the
// benchmark: one keep-alive connection a session (a browser tab) from a
// loopback address of its own (127.0.0.N, as the PCs of a ward each have
// one: the server bounds the connections of one address), the login form,
// the session's CSRF token from the screen, events as POST /event.
import { Agent, request } from 'node:http';

// A kept-alive connection the server closed while it was idle (its
// slow-client timeout) fails the next request on it before the server saw
// it: that one request is sent again on a new connection, as a browser does.
function call(agent, origin, path, options = {}, retried = false) {
  const { method = 'GET', headers = {}, body } = options;
  const url = new URL(origin);
  return new Promise((resolve, reject) => {
    const r = request({ agent, host: url.hostname, port: url.port, method, path, headers, localAddress: agent.localAddress }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    r.on('error', (error) => {
      if (r.reusedSocket && error.code === 'ECONNRESET' && !retried) resolve(call(agent, origin, path, options, true));
      else reject(error);
    });
    if (body !== undefined) r.write(body);
    r.end();
  });
}

export class WebSession {
  // `client`: which loopback address the session comes from (127.0.0.2 on).
  static async login(origin, { user, password }, client = 0) {
    const agent = new Agent({ keepAlive: true, maxSockets: 1 });
    agent.localAddress = `127.0.${Math.floor(client / 250)}.${2 + (client % 250)}`;
    const form = new URLSearchParams({ user, password }).toString();
    const answer = await call(agent, origin, '/login', { method: 'POST', body: form,
      headers: { 'content-type': 'application/x-www-form-urlencoded', 'content-length': Buffer.byteLength(form) } });
    const cookie = (answer.headers['set-cookie'] ?? []).map((c) => c.split(';')[0]).join('; ');
    if (!cookie) throw new Error(`login refused (${answer.status})`);
    const screen = await call(agent, origin, '/', { headers: { cookie } });
    const token = /name="csrf-token" content="([^"]+)"/.exec(screen.body.toString('utf8'))?.[1];
    if (!token) throw new Error('the screen holds no CSRF token');
    const session = new WebSession(agent, origin, cookie, token);
    // The page opens the screen as soon as it is loaded.
    await session.event({ kind: 'open' });
    return session;
  }

  constructor(agent, origin, cookie, token) {
    Object.assign(this, { agent, origin, cookie, token });
  }

  // The server's answer to one event, parsed.
  async event(event) {
    const body = JSON.stringify(event);
    const answer = await call(this.agent, this.origin, '/event', { method: 'POST', body, headers: {
      cookie: this.cookie, 'x-csrf-token': this.token, 'content-type': 'application/json',
      'content-length': Buffer.byteLength(body) } });
    if (answer.status !== 200) throw new Error(`event ${event.kind}: ${answer.status} ${answer.body}`);
    return JSON.parse(answer.body.toString('utf8'));
  }

  // The bytes of a download the server named.
  async download(path) {
    const answer = await call(this.agent, this.origin, path, { headers: { cookie: this.cookie } });
    if (answer.status !== 200) throw new Error(`${path}: ${answer.status}`);
    return answer.body;
  }

  async logout() {
    await call(this.agent, this.origin, '/logout', { method: 'POST', body: '',
      headers: { cookie: this.cookie, 'x-csrf-token': this.token, 'content-length': 0 } }).catch(() => {});
    this.agent.destroy();
  }
}
