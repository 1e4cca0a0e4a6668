// The update road end to end: the test build of the program (copied into a
// folder of its own with a bridge beside it) against a local HTTPS release
// host with its own CA and minisign keys. Pill states, the ready notice,
// the confirmation, refused packages, a folder that cannot be written, one
// download at a time, the settings page's update dialog, and the restart
// into the new program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { appBinary } from '../lib/app.mjs';
import { test } from '../lib/harness.mjs';
import { urlRecorder } from '../lib/recorders.mjs';
import { sleep, waitFor, xdotool } from '../lib/x11.mjs';
import { makeReleaseKit, startUpdateServer } from '../fixtures/update-server.mjs';
import { click, clickText, find, goTo, okVlcall, shoot, toasts, until, waitText, waitToast } from './pages-support.mjs';

const MANIFEST = '/velstrand/update.json';
const PACKAGE = '/pkg.tar.gz';
const DOWNLOAD_PAGE = 'https://brenmoor.com/velstrand/releases';

const kitDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vl-release-kit-'));
process.on('exit', () => fs.rmSync(kitDir, { recursive: true, force: true }));
const kit = makeReleaseKit(kitDir);

const testBuild = () => path.join(path.dirname(appBinary()), 'velstrand-update-test');
const bridgeBuild = () => path.join(path.dirname(appBinary()), 'velstrand-mcp');

/**
 * The test build copied with a bridge into a fresh folder, started against
 * `server`, onboarding marked seen, the dashboard shown.
 */
async function launch(t, server) {
  const home = t.dataHome();
  const folder = fs.mkdtempSync(path.join(home, 'install-'));
  const program = path.join(folder, 'velstrand-update-test');
  fs.copyFileSync(testBuild(), program);
  fs.chmodSync(program, 0o755);
  fs.copyFileSync(bridgeBuild(), path.join(folder, 'velstrand-mcp'));
  fs.chmodSync(path.join(folder, 'velstrand-mcp'), 0o755);
  const marker = path.join(home, 'new-program-ran.txt');
  const urls = urlRecorder(t, home);
  // Onboarding is marked seen before the start: a reload afterwards would
  // give the first page time to run its own update check.
  await okVlcall(home, 'set_config', { key: 'onboarding_seen', value: '1' });
  const app = await t.launchDriven(home, {
    binary: program,
    env: {
      ...urls.env,
      VELSTRAND_UPDATE_TEST_ENDPOINT: server.endpoint,
      VELSTRAND_UPDATE_TEST_CA_FILE: kit.ca,
      VELSTRAND_UPDATE_TEST_PUBKEY: kit.pubkey,
      VELSTRAND_UPDATE_MARKER: marker,
    },
  });
  await waitText(app, '多店聚合驾驶舱', 20000);
  const size = (f) => fs.statSync(path.join(folder, f)).size;
  return { app, home, folder, program, marker, urls, original: { program: size('velstrand-update-test'), bridge: size('velstrand-mcp') } };
}

async function withServer(t, setup, fn) {
  const server = await startUpdateServer(kit);
  Object.assign(server.state, setup);
  try {
    await fn(server);
  } finally {
    await server.close();
  }
}

const pill = (app) =>
  app.execute(`const b = document.querySelector('.titlebar-version-btn, .update-badge');
    const e = document.querySelector('.version-pill-error');
    return b ? { cls: b.className, text: b.textContent, disabled: b.disabled, spin: !!b.querySelector('.update-badge-spin'),
      pct: (b.querySelector('.version-pill-pct') || {}).textContent || null, errorText: e ? e.textContent : null } : null;`);

const waitPill = (app, predicate, what, timeout = 30000) =>
  waitFor(async () => {
    const p = await pill(app);
    return p && predicate(p) ? p : null;
  }, { timeout, what });

async function hoverPill(app) {
  const id = await find(app, '.titlebar-version-btn, .update-badge');
  await app.session('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', x: 0, y: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': id } }] }],
  });
}

async function toDark(app) {
  for (let i = 0; i < 3; i++) {
    if (await app.execute('return document.documentElement.getAttribute("data-theme") === "dark" && !!document.querySelector(\'button[aria-label="暗色主题"]\');')) return;
    await click(app, 'button[aria-label="亮色主题"], button[aria-label="跟随系统"]');
    await sleep(200);
  }
  assert.equal(await app.execute('return document.documentElement.getAttribute("data-theme");'), 'dark');
}

const noToasts = (app) => waitFor(async () => (await toasts(app)).length === 0, { timeout: 10000, what: 'toasts to go' });
const notices = (app) =>
  app.execute(`return [...document.querySelectorAll('.ant-notification-notice')].map((n) => ({
    text: n.innerText, bottomRight: !!n.closest('.ant-notification-bottomRight') }));`);
// The layout width: a dialog still zooming in is scaled, not narrower.
const modalTexts = (app) =>
  app.execute(`return [...document.querySelectorAll('.ant-modal')].filter((m) => m.offsetParent !== null)
    .map((m) => ({ text: m.innerText, width: m.offsetWidth, close: !!m.querySelector('.ant-modal-close') }));`);
const waitModal = (app, text, timeout = 10000) =>
  waitFor(async () => (await modalTexts(app)).find((m) => m.text.includes(text)) || null, { timeout, what: `a dialog with "${text}"` });

test('no newer release: the timer is silent when the host is down; a click checks by hand', async (t) => {
  await withServer(t, { version: '0.1.0', down: true }, async (server) => {
    const { app } = await launch(t, server);
    assert.deepEqual((await pill(app)).text, 'v0.1.0');
    // The automatic check 5 s after start fails silently.
    await waitFor(() => server.count(MANIFEST) >= 1, { timeout: 20000, what: 'the automatic check' });
    await waitPill(app, (p) => !p.disabled, 'the check to end');
    await sleep(800);
    assert.deepEqual(await toasts(app), []);

    server.state.down = false;
    server.state.manifestDelay = 1500;
    await hoverPill(app);
    await waitText(app, '点击检查更新');
    await shoot(t, app, 'pill-idle-light');
    await click(app, '.titlebar-version-btn');
    const checking = await waitPill(app, (p) => p.disabled && p.spin, 'the pill spinning');
    assert.equal(checking.cls, 'titlebar-version-btn');
    await shoot(t, app, 'pill-checking-light');
    await waitToast(app, '已是最新版本');
    assert.equal((await pill(app)).disabled, false);

    server.state.version = '0.0.9';
    server.state.manifestDelay = 0;
    await noToasts(app);
    await click(app, '.titlebar-version-btn');
    await waitToast(app, '已是最新版本');

    server.state.down = true;
    await noToasts(app);
    await click(app, '.titlebar-version-btn');
    await waitToast(app, '检查更新失败');

    // The settings page's own check.
    await goTo(app, '/settings');
    await clickText(app, '关于');
    server.state.down = false;
    server.state.version = '0.1.0';
    await noToasts(app);
    await clickText(app, '检查更新');
    await waitToast(app, '当前已是最新版本');
    server.state.down = true;
    await noToasts(app);
    await clickText(app, '检查更新');
    const warned = await waitFor(async () => (await toasts(app)).find((x) => x.startsWith('检查更新失败: 获取更新清单失败: ')), {
      what: 'the failed-check warning',
    });
    assert.ok(warned);

    await toDark(app);
    await noToasts(app);
    await shoot(t, app, 'pill-idle-dark');
  });
}, { timeout: 180000 });

test('a newer release downloads with its percent, is announced once, and restarts into the new program', async (t) => {
  await withServer(t, { version: '0.2.0', send: 'slow', pieces: 8, pieceDelay: 700 }, async (server) => {
    const { app, folder, program, marker } = await launch(t, server);
    const downloading = await waitPill(app, (p) => p.pct && p.pct !== '0%' && p.pct !== '100%', 'an intermediate percent', 40000);
    assert.equal(downloading.cls, 'update-badge');
    assert.equal(downloading.disabled, true);
    assert.match(downloading.text, /^v0\.1\.0v0\.2\.0\d+%$/);
    await shoot(t, app, 'pill-downloading-light');

    const ready = await waitPill(app, (p) => p.cls.includes('update-badge-ready'), 'the pill ready', 30000);
    assert.equal(ready.text, 'v0.1.0v0.2.0 · 重启更新');
    assert.equal(
      await app.execute(`return getComputedStyle(document.querySelector('.update-badge-ready')).animationName;`),
      'update-badge-breathe',
    );
    const shown = await waitFor(async () => { const n = await notices(app); return n.length ? n : null; }, { what: 'the ready notice' });
    assert.equal(shown.length, 1);
    assert.match(shown[0].text, /新版本 v0\.2\.0 已就绪/);
    assert.match(shown[0].text, /下载完成，重启应用即可更新到最新版本。/);
    assert.equal(shown[0].bottomRight, true);
    await shoot(t, app, 'pill-ready-and-notice-light');
    // No time limit: still there well after the library's default 4.5 s.
    await sleep(6000);
    assert.equal((await notices(app)).length, 1);
    assert.equal(server.count(MANIFEST), 1);
    assert.equal(server.count(PACKAGE), 1);

    await clickText(app, '立即重启');
    const confirm = await waitModal(app, '重启应用即可更新到 v0.2.0。重启会关闭当前窗口。');
    assert.equal(confirm.width, 460);
    assert.match(confirm.text, /新版本 v0\.2\.0 已就绪/);
    assert.match(confirm.text, /更新说明/);
    assert.match(confirm.text, /修复若干问题\n新增更新检查/);
    await shoot(t, app, 'confirm-light');
    await clickText(app, '稍后');
    await waitFor(async () => (await modalTexts(app)).length === 0, { what: 'the dialog to close' });
    assert.equal((await pill(app)).text, 'v0.1.0v0.2.0 · 重启更新');

    await toDark(app);
    await shoot(t, app, 'pill-ready-dark');
    await click(app, '.update-badge-ready');
    await waitModal(app, '重启应用即可更新到 v0.2.0。');
    await shoot(t, app, 'confirm-dark');
    const buttons = await app.execute(`return [...document.querySelectorAll('.ant-modal .ant-btn')].map((b) => b.innerText.replace(/\\s/g, ''));`);
    assert.ok(buttons.includes('立即重启') && buttons.includes('稍后'), JSON.stringify(buttons));
    await app.execute(`[...document.querySelectorAll('.ant-modal .ant-btn')].find((b) => b.innerText.replace(/\\s/g, '') === '立即重启').click();`).catch(() => undefined);

    // Both files replaced; the program re-executed itself as the new file.
    const ran = await waitFor(() => (fs.existsSync(marker) ? fs.readFileSync(marker, 'utf8') : null), {
      timeout: 20000,
      what: 'the new program to run',
    });
    assert.equal(ran, 'new velstrand ran\n--automation\n');
    assert.equal(fs.readFileSync(path.join(folder, 'velstrand-mcp'), 'utf8'), '#!/bin/sh\necho new bridge\n');
    assert.equal((fs.statSync(program).mode & 0o777), 0o755);
    assert.deepEqual(fs.readdirSync(folder).sort(), ['velstrand-mcp', 'velstrand-update-test']);
  });
}, { timeout: 180000 });

function immutable(folder, on) {
  // The tests run as root, which writes through mode bits.
  fs.chmodSync(folder, on ? 0o555 : 0o755);
  if (process.getuid && process.getuid() === 0) execFileSync('chattr', [on ? '+i' : '-i', folder]);
}

test('a download without a length stays at 0 %; an unwritable folder fails the install and keeps the update ready', async (t) => {
  await withServer(t, { version: '0.2.0', send: 'chunked', notes: null, pieces: 6, pieceDelay: 600 }, async (server) => {
    const { app, folder, urls, original } = await launch(t, server);
    await toDark(app);
    const seen = new Set();
    await waitFor(async () => {
      const p = await pill(app);
      if (p && p.pct) seen.add(p.pct);
      if (seen.size === 1 && p && p.pct) await shoot(t, app, 'pill-downloading-dark').catch(() => undefined);
      return p && p.cls.includes('update-badge-ready');
    }, { timeout: 40000, interval: 150, what: 'the download to finish' });
    assert.deepEqual([...seen], ['0%']);

    // The rest of this flow runs in the smallest window.
    await xdotool('windowsize', String(await app.mainWindow()), '900', '600');
    await until(app, 'window.innerWidth === 900 && window.innerHeight === 600', 'a 900 × 600 page');
    await shoot(t, app, 'pill-ready-900-dark');

    immutable(folder, true);
    t.cleanups.push(() => immutable(folder, false));
    await click(app, '.update-badge-ready');
    const confirm = await waitModal(app, '重启应用即可更新到 v0.2.0。');
    assert.match(confirm.text, /本次更新暂无说明。/);
    await app.execute(`[...document.querySelectorAll('.ant-modal .ant-btn')].find((b) => b.innerText.replace(/\\s/g, '') === '立即重启').click();`);

    const failed = await waitModal(app, '安装更新失败');
    assert.equal(failed.width, 460);
    assert.match(failed.text, new RegExp(`无法写入文件夹 ${folder}: `));
    assert.match(failed.text, /可稍后重试，或手动下载最新版本安装：/);
    assert.match(failed.text, /知道了/);
    await settleShot(t, app, 'install-failed-dark');
    await clickText(app, DOWNLOAD_PAGE);
    assert.deepEqual(await urls.waitFor(1), [DOWNLOAD_PAGE]);
    await clickText(app, '知道了');
    const p = await waitPill(app, (x) => x.cls.includes('update-badge-ready') && !x.disabled, 'the pill ready again');
    assert.equal(p.text, 'v0.1.0v0.2.0 · 重启更新');
    assert.equal(fs.statSync(path.join(folder, 'velstrand-update-test')).size, original.program);
    assert.equal(fs.statSync(path.join(folder, 'velstrand-mcp')).size, original.bridge);
    assert.deepEqual(fs.readdirSync(folder).sort(), ['velstrand-mcp', 'velstrand-update-test']);

    // The settings dialog in dark, as found.
    await waitFor(async () => (await modalTexts(app)).length === 0, { what: 'the dialogs to close' });
    await sleep(600);
    await goTo(app, '/settings');
    await clickText(app, '关于');
    await clickText(app, '检查更新');
    await waitModal(app, '新版本：0.2.0');
    await settleShot(t, app, 'settings-dialog-found-dark');
  });
}, { timeout: 180000 });

async function settleShot(t, app, name) {
  await sleep(500);
  return app.screenshot(t.artifact(`${name}.png`));
}

test('refused packages: nothing is written and the error stays under the pill', async (t) => {
  await withServer(t, { version: '0.2.0', tampered: true }, async (server) => {
    const { app, folder, original } = await launch(t, server);
    const cases = [
      [{}, '更新包签名无效：文件已被改动或签名不匹配'],
      [{ tampered: false, sig: 'other' }, '更新包不是用本程序的发布密钥签名的（密钥 ID 不符）'],
      [{ sig: 'legacy' }, '更新包使用了不再接受的旧式签名算法（Ed），需要 ED'],
      [{ sig: 'badComment' }, '更新包签名的可信注释校验失败'],
      [{ sig: 'good', pkgUrl: `${server.base.replace('https:', 'http:')}${PACKAGE}` },
        `更新包地址必须使用 https: ${server.base.replace('https:', 'http:')}${PACKAGE}`],
    ];
    for (const [i, [change, message]] of cases.entries()) {
      Object.assign(server.state, change);
      if (i > 0) await click(app, '.update-badge');
      const p = await waitPill(app, (x) => x.errorText === message, `the error "${message}"`, 40000);
      assert.equal(p.cls, 'update-badge');
      assert.equal(p.disabled, false);
      assert.equal(p.text, 'v0.1.0v0.2.0');
      if (i === 0) {
        await hoverPill(app);
        await waitText(app, '发现新版本 v0.2.0，点击下载');
        await shoot(t, app, 'pill-available-error-light');
      }
    }
    assert.equal(server.count(PACKAGE), 4); // the http address is refused before any request
    assert.equal(fs.statSync(path.join(folder, 'velstrand-update-test')).size, original.program);
    assert.deepEqual(fs.readdirSync(folder).sort(), ['velstrand-mcp', 'velstrand-update-test']);
    await toDark(app);
    await shoot(t, app, 'pill-available-error-dark');

    // Equal and older versions offer nothing.
    for (const version of ['0.1.0', '0.0.9']) {
      server.state.version = version;
      await click(app, '.titlebar-version-btn, .update-badge');
      await waitPill(app, (x) => x.cls === 'titlebar-version-btn' && !x.disabled, 'the idle pill');
    }
    assert.equal(server.count(PACKAGE), 4);
  });
}, { timeout: 180000 });

test('one download at a time: a click while checking, and the settings dialog beside the pill', async (t) => {
  await withServer(t, { version: '0.2.0', send: 'slow', pieces: 10, pieceDelay: 800, manifestDelay: 2500 }, async (server) => {
    const { app, folder, marker } = await launch(t, server);
    await waitPill(app, (p) => p.disabled && p.spin, 'the automatic check', 20000);
    await app.execute(`document.querySelector('.titlebar-version-btn').click();`);
    await click(app, '.titlebar-version-btn').catch(() => undefined);
    await waitPill(app, (p) => p.pct !== null, 'the download', 20000);
    assert.equal(server.count(MANIFEST), 1);

    // The settings dialog finds the same release; its install is refused
    // while the pill downloads.
    await goTo(app, '/settings');
    await clickText(app, '关于');
    await clickText(app, '检查更新');
    const found = await waitModal(app, '新版本：0.2.0');
    assert.match(found.text, /软件更新/);
    assert.match(found.text, /更新日志：/);
    assert.match(found.text, /修复若干问题\n新增更新检查/);
    await settleShot(t, app, 'settings-dialog-found-light');
    await clickText(app, '安装更新');
    const refused = await waitModal(app, '更新失败');
    assert.match(refused.text, /另一个更新正在下载或安装，请稍后再试/);
    await clickText(app, '知道了');
    await waitFor(async () => (await modalTexts(app)).length === 1, { what: 'the error dialog to close' });
    await findTextIn(app, '安装更新');

    await waitPill(app, (p) => p.cls.includes('update-badge-ready'), 'the pill ready', 40000);
    assert.equal(server.count(MANIFEST), 2);
    assert.equal(server.count(PACKAGE), 1);

    // Now the dialog downloads and installs on its own.
    server.state.pieces = 4;
    server.state.pieceDelay = 900;
    await clickText(app, '安装更新');
    const sizes = await waitFor(async () => {
      const m = (await modalTexts(app)).find((x) => x.text.includes('正在下载更新...'));
      return m && /\d+\.\d KB \/ \d+\.\d KB/.test(m.text) ? m : null;
    }, { timeout: 20000, what: 'the sizes' });
    assert.equal(sizes.close, false);
    const total = `${(Math.floor((kit.pkg.length * 10) / 1024 + 0.5) / 10).toFixed(1)} KB`;
    assert.match(sizes.text, new RegExp(`\\n\\d+%\\n\\d+\\.\\d KB / ${total.replace('.', '\\.')}\\n`));
    await settleShot(t, app, 'settings-dialog-downloading-light');
    const done = await waitModal(app, '下载完成，重启应用以完成更新', 30000);
    assert.match(done.text, /重启应用/);
    await settleShot(t, app, 'settings-dialog-downloaded-light');
    assert.equal(fs.readFileSync(path.join(folder, 'velstrand-mcp'), 'utf8'), '#!/bin/sh\necho new bridge\n');
    await app.execute(`[...document.querySelectorAll('.ant-modal .ant-btn')].find((b) => b.innerText.replace(/\\s/g, '') === '重启应用').click();`).catch(() => undefined);
    await waitFor(() => fs.existsSync(marker), { timeout: 20000, what: 'the new program to run' });
  });
}, { timeout: 240000 });

async function findTextIn(app, text) {
  return until(app, `[...document.querySelectorAll('.ant-modal .ant-btn')].some((b) => b.innerText.replace(/\\s/g, '') === ${JSON.stringify(text)})`, `the button ${text}`);
}
