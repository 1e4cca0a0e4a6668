// The window "main" and the command channel, seen from the real program.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import {
  captureWindow,
  geometry,
  imageStats,
  isViewable,
  sh,
  sleep,
  waitFor,
  windowsOf,
} from '../lib/x11.mjs';
import { startTray } from './pages-support.mjs';

test('window main opens undecorated at 1330x830, centred, showing the embedded page', async (t) => {
  const app = await t.launchDriven();
  const win = await app.mainWindow();
  const g = await geometry(win);
  assert.deepEqual([g.width, g.height], [1330, 830]);
  const screen = (await sh('xdotool', ['getdisplaygeometry'])).split(' ').map(Number);
  assert.deepEqual([g.x, g.y], [(screen[0] - 1330) / 2, (screen[1] - 830) / 2]);
  const extents = await sh('xprop', ['-id', String(win), '_NET_FRAME_EXTENTS']);
  assert.match(extents, /= 0, 0, 0, 0$/, `window manager frame: ${extents}`);
  const hints = await sh('xprop', ['-id', String(win), 'WM_NORMAL_HINTS']);
  assert.match(hints, /program specified minimum size: 900 by 600/, hints);

  assert.equal(await app.url(), 'velstrand://localhost/index.html');
  assert.ok((await app.pageText()).trim().length > 0);

  // The page paints shortly after its text exists.
  let stats;
  await waitFor(
    async () => {
      stats = await imageStats(await captureWindow(win, t.artifact('main-window.png')));
      return stats.stddev > 0.02 && stats.colors > 16;
    },
    { timeout: 10000, interval: 250, what: `a painted window (last: ${JSON.stringify(stats)})` },
  ).catch(() => assert.fail(`blank screenshot: ${JSON.stringify(stats)}`));
});

test('get_all_config answers the JSON list', async (t) => {
  const app = await t.launchDriven();
  const r = await app.invoke('get_all_config');
  assert.equal(r.ok, true);
  assert.ok(Array.isArray(r.value));
  for (const entry of r.value) assert.deepEqual(Object.keys(entry).sort(), ['key', 'value']);
});

test('calls outside the access list, unknown names and failures reject as sent', async (t) => {
  const app = await t.launchDriven();
  for (const key of ['plugin:window|show', 'plugin:window|unminimize', 'plugin:window|set_title']) {
    assert.deepEqual(await app.invoke(key), { ok: false, error: `Command ${key} not allowed by ACL` });
  }
  assert.deepEqual(await app.invoke('x'), { ok: false, error: 'Command x not found' });

  const failed = await app.invoke('get_config', { key: 'no_such_key' });
  assert.equal(failed.ok, false);
  assert.equal(failed.error.code, 'NOT_FOUND');
  assert.equal(typeof failed.error.message, 'string');
  assert.ok(failed.error.message.startsWith('未找到: '), failed.error.message);

  const badArgs = await app.invoke('set_config', { key: 'k' });
  assert.equal(badArgs.ok, false);
  assert.equal(typeof badArgs.error, 'string');
});

test('granted plugin commands answer; the opener refuses other schemes', async (t) => {
  const app = await t.launchDriven();
  assert.deepEqual(await app.invoke('plugin:app|version'), { ok: true, value: '0.1.0' });
  assert.deepEqual(await app.invoke('plugin:window|is_maximized'), { ok: true, value: false });
  assert.deepEqual(await app.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }), {
    ok: false,
    error: 'Not allowed to open url file:///etc/passwd',
  });
  const check = await app.invoke('plugin:updater|check');
  assert.equal(check.ok, false);
  assert.equal(typeof check.error, 'string');
});

test('the page stays on its own origin: no foreign navigation, no new windows', async (t) => {
  const app = await t.launchDriven();
  await app.execute('window.location.href = "https://example.com/"; return true;');
  const opened = await app.execute('return window.open("https://example.com/") === null;');
  assert.equal(opened, true);
  await app.execute(
    'const f = document.createElement("iframe"); f.id = "foreign"; f.src = "https://example.com/"; document.body.appendChild(f); return true;',
  );
  await sleep(1000);
  assert.equal(await app.url(), 'velstrand://localhost/index.html');
  const frameUrl = await app.execute(
    'try { return document.getElementById("foreign").contentWindow.location.href; } catch (e) { return "blocked"; }',
  );
  assert.notEqual(frameUrl, 'https://example.com/');
  assert.equal((await windowsOf(app.pid, { visibleOnly: true })).length, 1);
});

test('closing from the page hides the window and the process stays alive', async (t) => {
  // A tray host to bring the window back: without one, closing ends the program (tray.test.mjs).
  startTray(t);
  const app = await t.launchDriven();
  const win = await app.mainWindow();
  assert.deepEqual(await app.invoke('plugin:window|close'), { ok: true, value: null });
  await waitFor(async () => !(await isViewable(win)), { what: 'the window to hide' });
  await sleep(500);
  process.kill(app.pid, 0);
  // The hidden page still answers.
  assert.equal((await app.invoke('get_all_config')).ok, true);
});

test('the page hears the resize event after toggling maximise, until it unlistens', async (t) => {
  const app = await t.launchDriven();
  await app.mainWindow();
  await app.execute(`
    window.__resizes = 0;
    const ipc = window.__VELSTRAND_IPC__ || (window.__VELSTRAND_IPC__ = { deliver() {} });
    const original = ipc.deliver;
    ipc.deliver = (channel, payload) => (channel === 9001 ? window.__resizes++ : original(channel, payload));
    return true;`);
  const listen = await app.invoke('plugin:event|listen', { event: 'vl://resize', handler: 9001 });
  assert.equal(listen.ok, true);
  assert.deepEqual(await app.invoke('plugin:window|toggle_maximize'), { ok: true, value: null });
  await waitFor(async () => (await app.execute('return window.__resizes;')) > 0, {
    what: 'a resize event in the page',
  });
  assert.deepEqual(await app.invoke('plugin:window|is_maximized'), { ok: true, value: true });

  await app.invoke('plugin:event|unlisten', { event: 'vl://resize', eventId: listen.value });
  const seen = await app.execute('return window.__resizes;');
  await app.invoke('plugin:window|toggle_maximize');
  await sleep(1000);
  assert.equal(await app.execute('return window.__resizes;'), seen);
});

test('the folder dialog opens over the window and answers null when cancelled', async (t) => {
  const app = await t.launchDriven();
  await app.mainWindow();
  const answer = app.invoke('plugin:dialog|open', {
    options: { directory: true, multiple: false, title: '选择备份目录' },
  });
  const dialog = await waitFor(
    async () => (await windowsOf(app.pid, { title: '选择备份目录', visibleOnly: true }))[0],
    { what: 'the folder dialog' },
  );
  await sh('xdotool', ['windowactivate', '--sync', String(dialog)]).catch(() => {});
  await sh('xdotool', ['key', 'Escape']);
  assert.deepEqual(await answer, { ok: true, value: null });
});
