// Requests a browser would never send (a forged form, a missing token, a
// path that climbs), made from the test with Node's own HTTP client, with
// the cookie of a session the browser logged in.
import { request } from 'node:http';

// One request; the answer's status, headers (lower-case names) and body.
export function http(origin, path, { method = 'GET', headers = {}, body } = {}) {
  const url = new URL(origin);
  return new Promise((resolve, reject) => {
    const call = request({ host: url.hostname, port: url.port, method, path, headers, insecureHTTPParser: false },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => resolve({
          status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks).toString('utf8'),
        }));
      });
    call.on('error', reject);
    if (body !== undefined) call.write(body);
    call.end();
  });
}

// The Cookie header of the page's session.
export async function cookieHeader(page) {
  return (await page.cookies()).map((c) => `${c.name}=${c.value}`).join('; ');
}
