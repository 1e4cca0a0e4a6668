// The harness's own recorders, checked against the real program, so the page
// tests can trust what they read from them.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import { okVlcall, startPages } from './pages-support.mjs';

test('the call recorder keeps the exact JSON text a page sends', async (t) => {
  const app = await startPages(t);
  const rec = await CallRecorder.install(app);
  // Sent the way the pages' invoke() does: undefined members vanish from the text.
  await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     fetch('/ipc', { method: 'POST', body: JSON.stringify({ cmd: 'list_stores', args: { groupId: undefined, search: null } }) })
       .then(() => done(true), () => done(false));`,
  );
  const call = await rec.last('list_stores');
  assert.equal(call.text, '{"cmd":"list_stores","args":{"search":null}}');
  assert.equal('groupId' in call.args, false);
  await rec.clear();
  assert.deepEqual(await rec.calls('list_stores'), []);
});

test('vlcall fixtures reach the running program', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await okVlcall(home, 'set_config', { key: 'harness_probe', value: 'x' });
  const r = await app.invoke('get_config', { key: 'harness_probe' });
  assert.deepEqual(r, { ok: true, value: 'x' });
});

test('the URL recorder records opened addresses, and a failing opener fails', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await t.launchDriven(home, { env: urls.env });
  const url = 'https://sellercentral.amazon.com/apps/manage?a=1&b=%20';
  assert.equal((await app.invoke('plugin:opener|open_url', { url })).ok, true);
  assert.deepEqual(await urls.waitFor(1), [url]);

  const home2 = t.dataHome();
  const failing = urlRecorder(t, home2, { failing: true });
  const app2 = await t.launchDriven(home2, { env: failing.env });
  const r = await app2.invoke('plugin:opener|open_url', { url });
  assert.equal(r.ok, false);
});
