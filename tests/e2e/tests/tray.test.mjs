// The tray on the desktops it meets: a StatusNotifierItem where a
// StatusNotifierWatcher runs on the session bus (a stand-in watcher here),
// the XEmbed icon where only an XEmbed tray runs (trayer), and a close that
// ends the program where no tray host runs at all. The XEmbed tray's clicks
// and menu are tested in lifecycle.test.mjs.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { dataDirOf, vlcall } from '../lib/app.mjs';
import { AttachedApp } from '../lib/attached.mjs';
import { test } from '../lib/harness.mjs';
import { geometry, isViewable, sh, sleep, waitFor, xdotool } from '../lib/x11.mjs';
import { startTray } from './pages-support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const WATCHER = path.join(here, '../fixtures/sni-watcher.py');
const ICON = path.join(here, '../../../src/app/resources/icons/32x32.png');

/** A stand-in StatusNotifierWatcher on the test's session bus; `events` are its lines. */
async function startWatcher(t) {
  const proc = spawn('/usr/bin/python3', [WATCHER], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((r) => proc.on('exit', r));
  const watcher = {
    events: [],
    registrations: () => watcher.events.filter((e) => e.registered),
    stop: async () => {
      proc.kill('SIGTERM');
      await exited;
    },
  };
  let buffer = '';
  proc.stdout.on('data', (d) => {
    buffer += d;
    for (let i; (i = buffer.indexOf('\n')) >= 0; buffer = buffer.slice(i + 1)) {
      watcher.events.push(JSON.parse(buffer.slice(0, i)));
    }
  });
  t.cleanups.push(watcher.stop);
  await waitFor(() => watcher.events.some((e) => e.ready), { what: 'the stand-in watcher' });
  return watcher;
}

/** Waits for the next registration with the watcher and answers the item's bus name. */
async function nextRegistration(watcher, before = 0) {
  const r = await waitFor(() => watcher.registrations()[before], { what: 'the item to register' });
  return r.registered;
}

const call = (name, objectPath, method, ...args) =>
  sh('gdbus', ['call', '--session', '--dest', name, '--object-path', objectPath, '--method', method, '--', ...args]);

const property = (name, prop) =>
  call(name, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', prop);

/** The dbusmenu's top items as [id, label], in order. */
async function menuItems(name) {
  const layout = await call(name, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '[]');
  return [...layout.matchAll(/<\((\d+), \{([^}]*)\}/g)].map(([, id, props]) => [
    Number(id),
    props.match(/'label': <'([^']*)'>/)?.[1],
  ]);
}

const clickMenuItem = (name, id) =>
  sh('gdbus', ['call', '--session', '--dest', name, '--object-path', '/MenuBar', '--method',
    'com.canonical.dbusmenu.Event', '--', String(id), 'clicked', '<0>', '0'], { allowFail: true });

const activate = (name) => call(name, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');

/** The process's end within `ms`, or 'still running'. */
const endOf = (app, ms = 15000) => Promise.race([app.exited, sleep(ms).then(() => 'still running')]);

const closeRequest = (win) => sh('wmctrl', ['-i', '-c', String(win)]);

/** A close request hides the window while the process lives; the item's Activate shows it again. */
async function hideThenActivate(app, win, item) {
  await closeRequest(win);
  await waitFor(async () => !(await isViewable(win)), { what: 'the window to hide' });
  await sleep(300);
  assert.equal(app.alive, true);
  await activate(item);
  await waitFor(() => isViewable(win), { what: 'Activate to show the window' });
}

/** Width of the trayer panel: 2 when empty, the icon's size and more with our icon in it. */
async function trayerWidth() {
  const panel = await waitFor(
    async () => Number((await xdotool('search', '--onlyvisible', '--class', 'trayer')).split('\n')[0]),
    { what: 'the XEmbed tray' },
  );
  return (await geometry(panel)).width;
}

/** The 32 x 32 icon as the protocol carries it: ARGB, one byte each. */
async function iconArgb() {
  const { stdout } = await promisify(execFile)('convert', [ICON, '-depth', '8', 'rgba:-'], {
    encoding: 'buffer',
  });
  const argb = Buffer.alloc(stdout.length);
  for (let i = 0; i < stdout.length; i += 4) {
    argb[i] = stdout[i + 3];
    stdout.copy(argb, i + 1, i, i + 3);
  }
  return argb;
}

test('with no tray host, the title bar close button ends the program with status 0 and closes the database', async (t) => {
  const home = t.dataHome();
  // No welcome dialog over the title bar.
  assert.equal((await vlcall(home, 'set_config', { key: 'onboarding_seen', value: '1' })).ok, true);
  const app = await AttachedApp.start(t, home);
  // Writes just before the close: they must be in the file, and the
  // connection closed (SQLite removes the -wal file at the last close).
  assert.equal((await app.invoke('seed_demo_data')).ok, true);
  assert.equal((await app.invoke('set_config', { key: 'e2e_marker', value: 'kept' })).ok, true);

  const win = await app.mainWindow();
  await waitFor(() => app.execute(`return !!document.querySelector('.vl-window-button[aria-label="关闭"]');`), {
    what: 'the title bar',
  });
  const [x, y] = await app.execute(
    `const r = document.querySelector('.vl-window-button[aria-label="关闭"]').getBoundingClientRect();
     return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
  );
  const g = await geometry(win);
  await xdotool('mousemove', String(g.x + x), String(g.y + y), 'click', '1');
  assert.deepEqual(await endOf(app), { code: 0, signal: null });

  const db = path.join(dataDirOf(home), 'app.db');
  // Before any other connection opens the file and replays a left-over log.
  assert.equal(fs.existsSync(`${db}-wal`), false, 'the database was left open');
  assert.equal(await sh('sqlite3', [db, 'PRAGMA integrity_check;']), 'ok');
  assert.equal(await sh('sqlite3', [db, "SELECT value FROM app_config WHERE key = 'e2e_marker';"]), 'kept');
  assert.notEqual(await sh('sqlite3', [db, 'SELECT count(*) FROM store;']), '0');
}, { timeout: 90000 });

test('with a watcher: one item, no XEmbed icon; Activate and the dbusmenu work; the XEmbed icon stands in while the watcher is gone', async (t) => {
  startTray(t);
  const watcher = await startWatcher(t);
  const app = t.launch();
  const win = await app.mainWindow();
  const item = await nextRegistration(watcher);
  assert.match(item, /^org\.kde\.StatusNotifierItem-\d+-\d+$/);

  // The item: title and tooltip, the program's icon, its menu.
  assert.equal(await property(item, 'Title'), "(<'Velstrand'>,)");
  assert.match(await property(item, 'ToolTip'), /'Velstrand', ''\)>,\)$/);
  assert.equal(await property(item, 'Menu'), "(<objectpath '/MenuBar'>,)");
  assert.equal(await property(item, 'ItemIsMenu'), '(<false>,)');
  const pixmap = (await property(item, 'IconPixmap')).match(/^\(<\[\((\d+), (\d+), \[byte ([^\]]*)\]\)\]>,\)$/);
  assert.ok(pixmap, 'one pixmap');
  assert.deepEqual([pixmap[1], pixmap[2]], ['32', '32']);
  assert.deepEqual(Buffer.from(pixmap[3].split(', ').map(Number)), await iconArgb());
  const menu = await menuItems(item);
  assert.deepEqual(menu.map(([, label]) => label), ['显示窗口', '退出']);
  const [[show], [quit]] = menu;

  // One icon: the XEmbed tray stays empty.
  await sleep(1500);
  assert.equal(watcher.registrations().length, 1);
  assert.ok((await trayerWidth()) < 16, 'an XEmbed icon beside the item');

  // A close request hides; Activate, and then "显示窗口", bring the window back.
  await hideThenActivate(app, win, item);
  await closeRequest(win);
  await waitFor(async () => !(await isViewable(win)), { what: 'the window to hide again' });
  await clickMenuItem(item, show);
  await waitFor(() => isViewable(win), { what: '显示窗口 to show the window' });

  // The watcher goes: the XEmbed icon takes over; it comes back: the item
  // registers again and the XEmbed icon goes.
  await watcher.stop();
  await waitFor(async () => (await trayerWidth()) >= 16, { what: 'the XEmbed icon' });
  const again = await startWatcher(t);
  assert.equal(await nextRegistration(again), item);
  await waitFor(async () => (await trayerWidth()) < 16, { what: 'the XEmbed icon to go' });

  // "退出" ends the program with status 0, the window shown.
  await clickMenuItem(item, quit);
  assert.deepEqual(await endOf(app), { code: 0, signal: null });
}, { timeout: 90000 });

test('a watcher that appears after the start gets the item; closing hides while one runs and ends the program once none does', async (t) => {
  const app = t.launch();
  const win = await app.mainWindow();
  await sleep(500);

  const first = await startWatcher(t);
  const item = await nextRegistration(first);
  await hideThenActivate(app, win, item);

  // A watcher that restarts gets the item again.
  await first.stop();
  const second = await startWatcher(t);
  assert.equal(await nextRegistration(second), item);
  await second.stop();

  // No host any more: the close ends the program (once the program has
  // heard that the watcher left, which nothing outside it shows).
  await sleep(1000);
  await closeRequest(win);
  assert.deepEqual(await endOf(app), { code: 0, signal: null });
}, { timeout: 90000 });
