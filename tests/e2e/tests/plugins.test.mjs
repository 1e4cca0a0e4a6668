// The plugin and framework commands the access list admits, called over the
// page channel of the real program: key-value stores, dialogs and their page
// script, page log records, the opener, and the core groups.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { appBinary, dataDirOf, logFileOf } from '../lib/app.mjs';
import { test } from '../lib/harness.mjs';
import { urlRecorder } from '../lib/recorders.mjs';
import { startTray } from './pages-support.mjs';
import { captureWindow, geometry, isViewable, sh, sleep, waitFor, xdotool } from '../lib/x11.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const storesOf = (home) => path.join(dataDirOf(home), 'stores');

async function ok(app, cmd, args) {
  const r = await app.invoke(cmd, args);
  assert.equal(r.ok, true, `${cmd}: ${JSON.stringify(r.error)}`);
  return r.value;
}

function gone(pid) {
  try {
    process.kill(pid, 0);
    return false;
  } catch {
    return true;
  }
}

function lockFolder(folder, on) {
  // Root writes through mode bits; the immutable flag holds for root too.
  const root = process.getuid && process.getuid() === 0;
  if (root && !on) execFileSync('chattr', ['-i', folder]);
  fs.chmodSync(folder, on ? 0o555 : 0o700);
  if (root && on) execFileSync('chattr', ['+i', folder]);
}

test('a store answers every command, saves on its own, and survives a restart', async (t) => {
  const home = t.dataHome();
  const app = await t.launchDriven(home);
  const rid = await ok(app, 'plugin:store|load', {
    path: 'prefs/ui.json',
    options: { defaults: { theme: 'light' } },
  });
  assert.equal(typeof rid, 'number');
  assert.equal(await ok(app, 'plugin:store|load', { path: 'prefs/./ui.json' }), rid);
  assert.equal(await ok(app, 'plugin:store|get_store', { path: 'prefs/ui.json' }), rid);
  assert.equal(await ok(app, 'plugin:store|get_store', { path: 'other.json' }), null);

  assert.deepEqual(await ok(app, 'plugin:store|get', { rid, key: 'theme' }), ['light', true]);
  assert.equal(await ok(app, 'plugin:store|set', { rid, key: 'zoom', value: 1.25 }), null);
  assert.equal(await ok(app, 'plugin:store|set', { rid, key: 'Recent', value: ['a', { b: null }] }), null);
  assert.equal(await ok(app, 'plugin:store|set', { rid, key: 'gone', value: null }), null);
  assert.deepEqual(await ok(app, 'plugin:store|get', { rid, key: 'gone' }), [null, true]);
  assert.deepEqual(await ok(app, 'plugin:store|get', { rid, key: 'nothing' }), [null, false]);
  assert.equal(await ok(app, 'plugin:store|has', { rid, key: 'zoom' }), true);
  assert.equal(await ok(app, 'plugin:store|delete', { rid, key: 'gone' }), true);
  assert.equal(await ok(app, 'plugin:store|delete', { rid, key: 'gone' }), false);
  assert.deepEqual(await ok(app, 'plugin:store|keys', { rid }), ['Recent', 'theme', 'zoom']);
  assert.deepEqual(await ok(app, 'plugin:store|values', { rid }), [['a', { b: null }], 'light', 1.25]);
  assert.deepEqual(await ok(app, 'plugin:store|entries', { rid }), [
    ['Recent', ['a', { b: null }]],
    ['theme', 'light'],
    ['zoom', 1.25],
  ]);
  assert.equal(await ok(app, 'plugin:store|length', { rid }), 3);

  // Auto-save writes the file without a save call.
  const file = path.join(storesOf(home), 'prefs', 'ui.json');
  await waitFor(() => fs.existsSync(file) && JSON.parse(fs.readFileSync(file, 'utf8')).zoom === 1.25, {
    timeout: 5000,
    what: 'the auto-save',
  });
  assert.equal(fs.statSync(file).mode & 0o777, 0o600);
  assert.equal(fs.statSync(storesOf(home)).mode & 0o777, 0o700);

  // reset and clear, then reload from the file.
  assert.equal(await ok(app, 'plugin:store|reset', { rid }), null);
  assert.deepEqual(await ok(app, 'plugin:store|entries', { rid }), [['theme', 'light']]);
  assert.equal(await ok(app, 'plugin:store|clear', { rid }), null);
  assert.equal(await ok(app, 'plugin:store|length', { rid }), 0);
  assert.equal(await ok(app, 'plugin:store|set', { rid, key: 'kept', value: '保留' }), null);
  assert.equal(await ok(app, 'plugin:store|save', { rid }), null);
  // reload takes the file's content; on a store that saves only by hand, so
  // no auto-save can write the change first on a slow machine.
  const manual = await ok(app, 'plugin:store|load', { path: 'prefs/manual.json', options: { autoSave: false } });
  assert.equal(await ok(app, 'plugin:store|set', { rid: manual, key: 'kept', value: '保留' }), null);
  assert.equal(await ok(app, 'plugin:store|save', { rid: manual }), null);
  assert.equal(await ok(app, 'plugin:store|set', { rid: manual, key: 'dropped', value: 1 }), null);
  assert.equal(await ok(app, 'plugin:store|reload', { rid: manual }), null);
  assert.deepEqual(await ok(app, 'plugin:store|keys', { rid: manual }), ['kept']);

  // A change followed at once by the end of the program: the save still
  // pending when the loop ends is written before the process goes.
  await app
    .execute(
      `const post = (call) => fetch('/ipc', { method: 'POST', body: JSON.stringify(call) }).catch(() => undefined);
       post({ cmd: 'plugin:store|set', args: { rid: arguments[0], key: 'late', value: 42 } });
       post({ cmd: 'plugin:process|exit', args: { code: 0 } });
       return true;`,
      rid,
    )
    .catch(() => undefined);
  await waitFor(() => gone(app.pid), { what: 'the program to exit' });
  await app.stop();

  const again = await t.launchDriven(home);
  const rid2 = await ok(again, 'plugin:store|load', { path: 'prefs/ui.json' });
  assert.deepEqual(await ok(again, 'plugin:store|entries', { rid: rid2 }), [
    ['kept', '保留'],
    ['late', 42],
  ]);

  // resources|close forgets the store; its id is refused afterwards.
  assert.equal(await ok(again, 'plugin:resources|close', { rid: rid2 }), null);
  assert.deepEqual(await again.invoke('plugin:store|keys', { rid: rid2 }), {
    ok: false,
    error: `unknown store resource ${rid2}`,
  });
  assert.equal(await ok(again, 'plugin:store|get_store', { path: 'prefs/ui.json' }), null);
});

test('store paths outside the stores folder and bad files are refused; saves go through a rename', async (t) => {
  const home = t.dataHome();
  const app = await t.launchDriven(home);
  for (const p of ['../escape.json', 'a/../../escape.json', '/etc/passwd', '', 'x\u0000.json']) {
    assert.deepEqual(await app.invoke('plugin:store|load', { path: p }), {
      ok: false,
      error: `invalid store path: ${p}`,
    });
  }
  assert.equal(fs.existsSync(path.join(dataDirOf(home), 'escape.json')), false);

  const probe = await ok(app, 'plugin:store|load', { path: 'probe.json' });
  const refusals = [
    ['load', {}, 'invalid args `path` for command `load`: expected a string'],
    ['load', { path: 'p.json', options: { autoSave: 'yes' } }, 'invalid args `options` for command `load`: `autoSave`: expected a boolean'],
    ['get', { rid: 'one', key: 'k' }, 'invalid args `rid` for command `get`: expected an unsigned integer'],
    ['get', { rid: probe, key: 5 }, 'invalid args `key` for command `get`: expected a string'],
    ['set', { rid: probe, key: 'k' }, 'invalid args `value` for command `set`: missing required key'],
    ['keys', { rid: probe + 1000 }, `unknown store resource ${probe + 1000}`],
  ];
  for (const [cmd, args, error] of refusals) {
    assert.deepEqual(await app.invoke(`plugin:store|${cmd}`, args), { ok: false, error }, cmd);
  }

  fs.mkdirSync(storesOf(home), { recursive: true });
  fs.writeFileSync(path.join(storesOf(home), 'broken.json'), '{\n  "a": 1,\n  oops\n}');
  const broken = await app.invoke('plugin:store|load', { path: 'broken.json' });
  assert.equal(broken.ok, false);
  assert.match(broken.error, /^cannot load store broken\.json: .*line 3, column 3/);
  assert.equal(await ok(app, 'plugin:store|get_store', { path: 'broken.json' }), null);

  const rid = await ok(app, 'plugin:store|load', { path: 'locked/data.json', options: { autoSave: false } });
  await ok(app, 'plugin:store|set', { rid, key: 'v', value: 'old' });
  await sleep(400);
  assert.equal(fs.existsSync(path.join(storesOf(home), 'locked', 'data.json')), false, 'auto-save was off');
  await ok(app, 'plugin:store|save', { rid });
  const file = path.join(storesOf(home), 'locked', 'data.json');
  const firstInode = fs.statSync(file).ino;
  await ok(app, 'plugin:store|set', { rid, key: 'v', value: 'second' });
  await ok(app, 'plugin:store|save', { rid });
  assert.notEqual(fs.statSync(file).ino, firstInode, 'a save replaces the file by rename');
  assert.equal(fs.readFileSync(file, 'utf8'), '{"v":"second"}');

  // A folder that takes no new entry: writing in place would still work
  // there, a write through a temporary and a rename cannot.
  const folder = path.dirname(file);
  lockFolder(folder, true);
  t.cleanups.push(() => lockFolder(folder, false));
  await ok(app, 'plugin:store|set', { rid, key: 'v', value: 'new' });
  const failed = await app.invoke('plugin:store|save', { rid });
  lockFolder(folder, false);
  assert.equal(failed.ok, false);
  assert.match(failed.error, /^cannot save store locked\/data\.json: /);
  assert.equal(fs.readFileSync(file, 'utf8'), '{"v":"second"}');
  assert.deepEqual(fs.readdirSync(folder), ['data.json']);
});

test('page warn and error records reach the log file in its line layout; lower levels do not', async (t) => {
  const home = t.dataHome();
  const app = await t.launchDriven(home);
  assert.equal(await ok(app, 'plugin:log|log', { level: 4, message: '页面警告 w1', location: 'settings.tsx:12' }), null);
  assert.equal(await ok(app, 'plugin:log|log', { level: 5, message: '页面错误 e1' }), null);
  for (const level of [1, 2, 3]) {
    assert.equal(await ok(app, 'plugin:log|log', { level, message: `dropped-${level}` }), null);
  }
  for (const level of [0, 6, 'warn', 4.5]) {
    const r = await app.invoke('plugin:log|log', { level, message: 'x' });
    assert.equal(r.ok, false);
    assert.match(r.error, /^invalid args `level` for command `log`: /);
  }
  const log = logFileOf(home);
  const text = await waitFor(() => {
    const s = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
    return s.includes('页面错误 e1') ? s : null;
  }, { what: 'the page records in the log file' });
  const stamp = '\\[\\d{4}-\\d{2}-\\d{2}\\]\\[\\d{2}:\\d{2}:\\d{2}\\]';
  assert.match(text, new RegExp(`^${stamp}\\[webview:settings\\.tsx:12\\]\\[WARN\\] 页面警告 w1$`, 'm'));
  assert.match(text, new RegExp(`^${stamp}\\[webview\\]\\[ERROR\\] 页面错误 e1$`, 'm'));
  assert.ok(!/dropped-/.test(text), text);
});

/** Starts the stand-in file manager on the test's session bus. */
async function fileManager(t, record) {
  const child = spawn('/usr/bin/python3', [path.join(here, '..', 'fixtures', 'file-manager1.py'), record], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  t.cleanups.push(() => child.kill('SIGTERM'));
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  await waitFor(() => out.includes('ready'), { what: 'the stand-in file manager' });
  return child;
}

/** Records what the default handler of folders is asked to open. */
function folderRecorder(home) {
  const root = fs.mkdtempSync(path.join(home, 'folder-recorder-'));
  const config = path.join(root, 'config');
  const apps = path.join(home, 'applications');
  const log = path.join(root, 'opened.txt');
  fs.mkdirSync(config, { recursive: true });
  fs.mkdirSync(apps, { recursive: true });
  const script = path.join(root, 'record');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> ${JSON.stringify(log)}\n`, { mode: 0o755 });
  fs.writeFileSync(
    path.join(apps, 'vl-folder-recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Folder recorder\nExec=${script} %u\nMimeType=inode/directory;\nNoDisplay=true\n`,
  );
  fs.writeFileSync(path.join(config, 'mimeapps.list'), '[Default Applications]\ninode/directory=vl-folder-recorder.desktop\n');
  return {
    env: { XDG_CONFIG_HOME: config },
    opened: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}

test('reveal_item_in_dir asks the file manager on the session bus, else opens the folder', async (t) => {
  const home = t.dataHome();
  const folder = fs.mkdtempSync(path.join(home, '报表 '));
  const item = path.join(folder, 'june #1.csv');
  const other = path.join(folder, 'july.csv');
  fs.writeFileSync(item, 'a,b\n');
  fs.writeFileSync(other, 'a,b\n');
  const folders = folderRecorder(home);
  const app = await t.launchDriven(home, { env: folders.env });

  for (const p of ['relative/file.csv', path.join(folder, 'missing.csv')]) {
    assert.deepEqual(await app.invoke('plugin:opener|reveal_item_in_dir', { path: p }), {
      ok: false,
      error: `path does not exist: ${p}`,
    });
  }

  const record = path.join(home, 'file-manager-calls.jsonl');
  const manager = await fileManager(t, record);
  assert.equal(await ok(app, 'plugin:opener|reveal_item_in_dir', { path: item }), null);
  assert.equal(await ok(app, 'plugin:opener|reveal_item_in_dir', { paths: [item, other] }), null);
  const calls = fs.readFileSync(record, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  assert.deepEqual(calls.map((c) => [c.method, c.uris]), [
    ['ShowItems', [pathToFileURL(item).href]],
    ['ShowItems', [pathToFileURL(item).href, pathToFileURL(other).href]],
  ]);
  assert.deepEqual(folders.opened(), []);

  // Without a file manager on the bus, the folder opens instead.
  manager.kill('SIGTERM');
  await new Promise((r) => manager.on('exit', r));
  assert.equal(await ok(app, 'plugin:opener|reveal_item_in_dir', { path: item }), null);
  const opened = await waitFor(() => (folders.opened().length ? folders.opened() : null), {
    what: 'the folder to be opened',
  });
  assert.deepEqual(opened.map((u) => (u.startsWith('file:') ? fileURLToPath(u) : u)), [folder]);
});

test('a URL with a control character is refused before the scope check and nothing opens', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await t.launchDriven(home, { env: urls.env });
  for (const url of ['https://example.com/\u0000file:///etc/passwd', 'https://example.com/a\nb', 'file:///x\u0000']) {
    assert.deepEqual(await app.invoke('plugin:opener|open_url', { url }), { ok: false, error: 'invalid url' });
  }
  const good = 'https://example.com/after';
  assert.equal(await ok(app, 'plugin:opener|open_url', { url: good }), null);
  assert.deepEqual(await urls.waitFor(1), [good]);
  await sleep(500);
  assert.deepEqual(urls.opened(), [good]);
});

/** The visible windows of the process other than `except`. */
async function otherWindows(pid, except) {
  const out = await xdotool('search', '--onlyvisible', '--pid', String(pid));
  const ids = out ? out.split('\n').map(Number) : [];
  const found = [];
  for (const id of ids) {
    if (id === except) continue;
    const g = await geometry(id).catch(() => null);
    if (g && g.width > 50 && g.height > 30) found.push(id);
  }
  return found;
}

async function transientFor(id) {
  const out = await sh('xprop', ['-id', String(id), 'WM_TRANSIENT_FOR'], { allowFail: true });
  const m = out.match(/window id # (0x[0-9a-f]+)/i);
  return m ? Number(m[1]) : null;
}

async function windowTitle(id) {
  const out = await sh('xprop', ['-id', String(id), '_NET_WM_NAME'], { allowFail: true });
  const m = out.match(/= "(.*)"$/);
  return m ? m[1] : null;
}

async function pressIn(id, ...keys) {
  await sh('xdotool', ['windowactivate', '--sync', String(id)]).catch(() => {});
  await sh('xdotool', ['windowfocus', '--sync', String(id)]).catch(() => {});
  for (const k of keys) await sh('xdotool', ['key', '--clearmodifiers', k]);
}

test('the page alert opens a native dialog over the window; confirm is refused by the access list', async (t) => {
  const app = await t.launchDriven();
  const main = await app.mainWindow();
  const started = Date.now();
  assert.equal(await app.execute('return window.alert("库存已同步") === undefined;'), true);
  assert.ok(Date.now() - started < 5000, 'alert returned at once');
  const dialog = await waitFor(async () => (await otherWindows(app.pid, main))[0], { what: 'the alert dialog' });
  assert.equal(await transientFor(dialog), main, 'the dialog belongs to the window "main"');
  await captureWindow('root', t.artifact('alert-over-main.png')).catch(() => undefined);
  await pressIn(dialog, 'Escape');
  await waitFor(async () => !(await isViewable(dialog)), { what: 'the dialog to close' });
  assert.equal((await app.invoke('get_all_config')).ok, true, 'the page still answers');

  const confirmed = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     const p = window.confirm('删除？');
     if (!(p instanceof Promise)) { done({ notAPromise: true }); return; }
     p.then((v) => done({ resolved: v }), (e) => done({ rejected: String(e) }));`,
  );
  assert.deepEqual(confirmed, { rejected: 'Command plugin:dialog|confirm not allowed by ACL' });
  assert.deepEqual(await otherWindows(app.pid, main), []);

  // The message command itself: its kind and button label, answered on close.
  const answer = app.invoke('plugin:dialog|message', { message: '注意', kind: 'warning', okLabel: '知道了' });
  answer.catch(() => {});
  const box = await waitFor(async () => (await otherWindows(app.pid, main))[0], { what: 'the message dialog' });
  await pressIn(box, 'Return');
  assert.deepEqual(await answer, { ok: true, value: true });
});

test('the save dialog answers the typed path, asks before overwriting, and null when cancelled', async (t) => {
  const home = t.dataHome();
  const folder = fs.mkdtempSync(path.join(home, 'exports-'));
  const app = await t.launchDriven(home);
  const main = await app.mainWindow();
  const open = (title) =>
    app.invoke('plugin:dialog|save', {
      options: { title, defaultPath: path.join(folder, 'report.csv'), filters: [{ name: 'CSV', extensions: ['csv'] }] },
    });
  // xdotool's name search does not match CJK titles reliably: take the new
  // window of the process and read its title.
  const chooser = async (title) => {
    const id = await waitFor(async () => (await otherWindows(app.pid, main))[0], { what: `the dialog ${title}` });
    assert.equal(await windowTitle(id), title);
    assert.equal(await transientFor(id), main);
    return id;
  };

  const typed = open('导出采购单');
  typed.catch(() => {});
  const d1 = await chooser('导出采购单');
  await captureWindow('root', t.artifact('save-dialog.png')).catch(() => undefined);
  await pressIn(d1, 'ctrl+a');
  await sh('xdotool', ['type', '--delay', '30', 'june-orders.csv']);
  await pressIn(d1, 'Return');
  assert.deepEqual(await typed, { ok: true, value: path.join(folder, 'june-orders.csv') });

  // An existing file: GTK asks first; declining keeps the chooser open.
  fs.writeFileSync(path.join(folder, 'report.csv'), 'old');
  const again = open('再次导出');
  again.catch(() => {});
  const d2 = await chooser('再次导出');
  await pressIn(d2, 'Return');
  const ask = await waitFor(
    async () => (await otherWindows(app.pid, main)).find((id) => id !== d2) ?? null,
    { what: 'the overwrite question' },
  );
  await pressIn(ask, 'Escape');
  await waitFor(async () => !(await isViewable(ask)), { what: 'the question to close' });
  assert.ok(await isViewable(d2), 'the chooser stays after declining');
  await pressIn(d2, 'Escape');
  assert.deepEqual(await again, { ok: true, value: null });
  assert.equal(fs.readFileSync(path.join(folder, 'report.csv'), 'utf8'), 'old');
});

test('every admitted app, path, window and webview command answers for the window "main"', async (t) => {
  // With a tray host, close hides the window rather than ending the program.
  startTray(t);
  const app = await t.launchDriven();
  const main = await app.mainWindow();
  const g = await geometry(main);
  const monitor = { name: (await ok(app, 'plugin:window|current_monitor')).name, size: { width: 1400, height: 900 }, position: { x: 0, y: 0 }, scaleFactor: 1 };
  assert.equal(typeof monitor.name, 'string');
  const bool = (v) => typeof v === 'boolean';
  const xy = (v) => Number.isInteger(v.x) && Number.isInteger(v.y);

  // [command, arguments, expected value or a check]
  const table = [
    ['app|bundle_type', {}, null],
    ['app|identifier', {}, 'com.brenmoor.velstrand'],
    ['app|name', {}, 'Velstrand'],
    ['app|register_listener', { event: 'back', handler: 7 }, null],
    ['app|remove_listener', { event: 'back', channelId: 7 }, null],
    ['app|supports_multiple_windows', {}, true],
    ['app|version', {}, '0.1.0'],
    ['app|framework_version', {}, (v) => typeof v === 'string' && v.length > 0],
    ['path|basename', { path: '/srv/exports/report.tar.gz', ext: '.gz' }, 'report.tar'],
    ['path|dirname', { path: '/srv/exports/' }, '/srv'],
    ['path|extname', { path: '/srv/exports/report.tar.gz' }, 'gz'],
    ['path|is_absolute', { path: 'srv/x' }, false],
    ['path|join', { paths: ['/srv', 'a/', '../b', 'c.json'] }, '/srv/b/c.json'],
    ['path|normalize', { path: '/srv//a/./b/../c/' }, '/srv/a/c/'],
    ['path|resolve', { paths: ['/srv', 'a', '..', 'b/'] }, '/srv/b'],
    ['path|resolve_directory', { directory: 19 }, path.dirname(fs.realpathSync(appBinary()))],
    ['path|resolve_directory', { directory: 19, path: 'x/../velstrand-mcp' }, path.join(path.dirname(fs.realpathSync(appBinary())), 'velstrand-mcp')],
    ['window|activity_name', {}, null],
    ['window|available_monitors', {}, [monitor]],
    ['window|current_monitor', {}, monitor],
    ['window|cursor_position', {}, xy],
    ['window|get_all_windows', {}, ['main']],
    ['window|inner_position', {}, { x: g.x, y: g.y }],
    ['window|inner_size', {}, { width: 1330, height: 830 }],
    ['window|is_always_on_top', {}, false],
    ['window|is_closable', {}, true],
    ['window|is_decorated', {}, false],
    ['window|is_enabled', {}, true],
    ['window|is_focused', {}, bool],
    ['window|is_fullscreen', {}, false],
    ['window|is_maximizable', {}, true],
    ['window|is_maximized', {}, false],
    ['window|is_minimizable', {}, true],
    ['window|is_minimized', {}, false],
    ['window|is_resizable', {}, true],
    ['window|is_visible', {}, true],
    ['window|monitor_from_point', { x: 10, y: 890 }, monitor],
    ['window|outer_position', {}, xy],
    ['window|outer_size', {}, (v) => v.width >= 1330 && v.height >= 830],
    ['window|primary_monitor', {}, monitor],
    ['window|scale_factor', {}, 1],
    ['window|scene_identifier', {}, null],
    ['window|theme', {}, (v) => v === 'light' || v === 'dark'],
    ['window|title', {}, 'Velstrand'],
    ['webview|get_all_webviews', {}, [{ windowLabel: 'main', label: 'main' }]],
    ['webview|internal_toggle_devtools', {}, null],
    ['webview|webview_position', {}, { x: 0, y: 0 }],
    ['webview|webview_size', {}, { width: 1330, height: 830 }],
  ];
  for (const [cmd, args, expected] of table) {
    const r = await app.invoke(`plugin:${cmd}`, args);
    assert.equal(r.ok, true, `${cmd}: ${JSON.stringify(r.error)}`);
    if (typeof expected === 'function') assert.ok(expected(r.value), `${cmd}: ${JSON.stringify(r.value)}`);
    else assert.deepEqual(r.value, expected, cmd);
  }
  assert.equal((await ok(app, 'plugin:window|monitor_from_point', { x: 5000, y: 5000 })), null);

  // The actions, in an order that ends with the window hidden.
  const actions = [
    ['maximize', 'is_maximized', true],
    ['toggle_maximize', 'is_maximized', false],
    ['internal_toggle_maximize', 'is_maximized', true],
    ['toggle_maximize', 'is_maximized', false],
    ['start_dragging', null],
    ['minimize', 'is_minimized', true],
    ['hide', 'is_visible', false],
    ['close', 'is_visible', false],
  ];
  for (const [action, query, value] of actions) {
    assert.equal(await ok(app, `plugin:window|${action}`), null, action);
    if (query) {
      await waitFor(async () => (await ok(app, `plugin:window|${query}`)) === value, {
        what: `${query} to be ${value} after ${action}`,
      });
    }
  }

  // The tables above cover every key the access list admits in these groups.
  const called = new Set(table.map(([cmd]) => cmd).concat(actions.map(([a]) => `window|${a}`)));
  const admitted = [
    ...['bundle_type', 'identifier', 'name', 'register_listener', 'remove_listener', 'supports_multiple_windows', 'version', 'framework_version'].map((c) => `app|${c}`),
    ...['basename', 'dirname', 'extname', 'is_absolute', 'join', 'normalize', 'resolve', 'resolve_directory'].map((c) => `path|${c}`),
    ...['get_all_webviews', 'internal_toggle_devtools', 'webview_position', 'webview_size'].map((c) => `webview|${c}`),
    ...['activity_name', 'available_monitors', 'current_monitor', 'cursor_position', 'get_all_windows', 'inner_position',
      'inner_size', 'internal_toggle_maximize', 'is_always_on_top', 'is_closable', 'is_decorated', 'is_enabled', 'is_focused',
      'is_fullscreen', 'is_maximizable', 'is_maximized', 'is_minimizable', 'is_minimized', 'is_resizable', 'is_visible',
      'monitor_from_point', 'outer_position', 'outer_size', 'primary_monitor', 'scale_factor', 'scene_identifier', 'theme',
      'title', 'close', 'hide', 'maximize', 'minimize', 'start_dragging', 'toggle_maximize'].map((c) => `window|${c}`),
  ];
  assert.equal(admitted.length, 54);
  assert.deepEqual([...called].sort(), [...admitted].sort());
});

test('a program folder whose name is not UTF-8 is refused instead of named wrongly', async (t) => {
  const home = t.dataHome();
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'vl-folder-'));
  t.cleanups.push(() => fs.rmSync(base, { recursive: true, force: true }));
  const folder = Buffer.concat([Buffer.from(`${base}/prog-`), Buffer.from([0xff, 0xfe])]);
  fs.mkdirSync(folder);
  const program = Buffer.concat([folder, Buffer.from('/velstrand')]);
  fs.copyFileSync(appBinary(), program);
  fs.chmodSync(program, 0o755);
  const link = path.join(base, 'velstrand');
  fs.symlinkSync(program, link);

  const app = await t.launchDriven(home, { binary: link });
  assert.deepEqual(await app.invoke('plugin:path|resolve_directory', { directory: 19 }), {
    ok: false,
    error: "the program's folder has a name that is not valid UTF-8",
  });
  // The text operations do not depend on it.
  assert.equal(await ok(app, 'plugin:path|join', { paths: ['/srv', 'a'] }), '/srv/a');
});
