// The pages run with every command granted; nothing they load may come from
// outside the program, even if markup were injected into them.
import assert from 'node:assert/strict';
import http from 'node:http';
import { test } from '../lib/harness.mjs';
import { startPages } from './pages-support.mjs';

/** A loopback server that counts the requests it gets. */
async function loopbackServer(t) {
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    if (req.url.endsWith('.js')) {
      res.writeHead(200, { 'content-type': 'text/javascript', 'access-control-allow-origin': '*' });
      res.end('window.__remoteScriptRan = true;');
    } else if (req.url.endsWith('.png')) {
      res.writeHead(200, { 'content-type': 'image/png' });
      res.end(Buffer.from('89504e470d0a1a0a', 'hex'));
    } else {
      res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
      res.end('{"leak":true}');
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  t.cleanups.push(() => new Promise((r) => server.close(r)));
  return { base: `http://127.0.0.1:${server.address().port}`, hits };
}

test('a script, a fetch and an image from a loopback server are refused', async (t) => {
  const { base, hits } = await loopbackServer(t);
  const app = await startPages(t);
  const outcome = await app.executeAsync(
    `const [base, done] = arguments;
     const result = {};
     const script = document.createElement('script');
     script.src = base + '/evil.js';
     const scriptDone = new Promise((r) => { script.onload = () => r('loaded'); script.onerror = () => r('refused'); });
     document.head.appendChild(script);
     const img = new Image();
     const imgDone = new Promise((r) => { img.onload = () => r('loaded'); img.onerror = () => r('refused'); });
     img.src = base + '/pixel.png';
     const fetchDone = fetch(base + '/data').then(() => 'loaded', () => 'refused');
     Promise.all([scriptDone, imgDone, fetchDone]).then(([s, i, f]) =>
       done({ script: s, image: i, fetch: f, ran: window.__remoteScriptRan === true }));`,
    base,
  );
  assert.deepEqual(outcome, { script: 'refused', image: 'refused', fetch: 'refused', ran: false });
  assert.deepEqual(hits, [], 'no request left the program');
  // The program's own pages still load and work under the policy.
  assert.match(await app.pageText(), /多店聚合驾驶舱/);
  const styles = await app.execute('return document.querySelectorAll("style").length;');
  assert.ok(styles > 0, 'the component library still writes its styles');
});

/** Posts raw text on the page's channel; resolves with the reply as sent back. */
const postRaw = (app, text) =>
  app.executeAsync(
    `const [text, done] = arguments;
     fetch('/ipc', { method: 'POST', body: text })
       .then((r) => r.text())
       .then((r) => done(JSON.parse(r)), (e) => done({ thrown: String(e) }));`,
    text,
  );

test('the channel refuses deeply nested arguments and members given twice', async (t) => {
  const app = await startPages(t);
  const deep = '['.repeat(100000) + ']'.repeat(100000);
  assert.deepEqual(await postRaw(app, `{"cmd":"get_config","args":{"key":${deep}}}`), {
    err: '参数无效: ipc: JSON nested deeper than 512 levels',
  });
  assert.deepEqual(
    await postRaw(app, '{"cmd":"check_listing_compliance","args":{"input":{"title":"best seller","title":"ok"}}}'),
    { err: 'invalid args `input` for command `check_listing_compliance`: duplicate field `title`' },
  );
  assert.deepEqual(await postRaw(app, '{"cmd":"set_config","args":{"key":"theme","value":"dark","value":"light"}}'), {
    err: 'invalid args `value` for command `set_config`: duplicate field `value`',
  });
  // The window still answers, and the refused write did not happen.
  assert.deepEqual(await app.invoke('get_config', { key: 'theme' }), { ok: true, value: 'light' });
});

test('only a POST to the command path is a command call', async (t) => {
  const app = await startPages(t);
  const call = JSON.stringify({ cmd: 'set_config', args: { key: 'probe', value: 'x' } });
  const outcomes = await app.executeAsync(
    `const [call, done] = arguments;
     // Refused, or answered with a page (unknown paths get the index page).
     const attempt = (url, init) =>
       fetch(url, init).then((r) => r.text().then((text) => (text.startsWith('{') ? text : 'no call')), () => 'no call');
     Promise.all([
       attempt('/ipc'),
       attempt('/ipc?' + encodeURIComponent(call)),
       attempt('/ipc/', { method: 'POST', body: call }),
       attempt('/assets/ipc', { method: 'POST', body: call }),
       attempt('/ipc', { method: 'PUT', body: call }),
     ]).then(done);`,
    call,
  );
  assert.deepEqual(outcomes, ['no call', 'no call', 'no call', 'no call', 'no call']);
  assert.equal((await app.invoke('get_config', { key: 'probe' })).error?.code, 'NOT_FOUND', 'nothing was written');
});
