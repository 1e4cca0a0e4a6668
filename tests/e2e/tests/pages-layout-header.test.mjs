// The header at the smallest window and at 1330 × 830, light and dark, the
// sidebar open and folded, with the 60-character store name chosen and the
// version pill in each of its states (the update test build against a local
// release host): the switcher shows six characters of its label and its
// count, the group filter keeps 128 px, no two controls overlap, and the
// drag area keeps 48 px. Below 1200 px the sidebar folds by itself; opened
// by hand it floats over the page and leaves the header alone.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { appBinary } from '../lib/app.mjs';
import { test } from '../lib/harness.mjs';
import { makeReleaseKit, startUpdateServer } from '../fixtures/update-server.mjs';
import { waitFor } from '../lib/x11.mjs';
import {
  chooseNewStore, click, clickText, exec, okVlcall, resizeWindow, setTheme, settle, shoot, until, waitText,
} from './pages-support.mjs';
import { headerGeometry, LONG_NAME, setSidebar } from './layout-support.mjs';

const kitDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vl-release-kit-'));
process.on('exit', () => fs.rmSync(kitDir, { recursive: true, force: true }));
const kit = makeReleaseKit(kitDir);

/** The update test build on a fresh folder against `server`, the long store chosen in the switcher. */
async function launch(t, server) {
  const home = t.dataHome();
  const program = path.join(fs.mkdtempSync(path.join(home, 'install-')), 'velstrand-update-test');
  fs.copyFileSync(path.join(path.dirname(appBinary()), 'velstrand-update-test'), program);
  fs.chmodSync(program, 0o755);
  await okVlcall(home, 'set_config', { key: 'onboarding_seen', value: '1' });
  const app = await t.launchDriven(home, {
    binary: program,
    env: {
      VELSTRAND_UPDATE_TEST_ENDPOINT: server.endpoint,
      VELSTRAND_UPDATE_TEST_CA_FILE: kit.ca,
      VELSTRAND_UPDATE_TEST_PUBKEY: kit.pubkey,
    },
  });
  await waitText(app, '多店聚合驾驶舱', 20000);
  await chooseNewStore(app, LONG_NAME);
  await settle(400);
  return app;
}

const pillClass = (app) => exec(app, `const b = document.querySelector('.titlebar-version-btn, .update-badge'); return b ? b.className + (b.querySelector('.version-pill-pct') ? ' pct' : '') : null;`);

/** Every size, theme and sidebar state with the pill as it is now. */
async function checkHeader(t, app, state) {
  // 1221 px: the narrowest window whose open sidebar keeps its column and whose header is not narrow.
  for (const [w, h] of [[900, 600], [1221, 800], [1330, 830]]) {
    await resizeWindow(app, w, h);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      for (const open of [false, true]) {
        await setSidebar(app, open);
        await settle(250);
        const where = `${state} ${w}×${h} ${theme} sidebar ${open ? 'open' : 'folded'}`;
        const g = await headerGeometry(app);
        assert.deepEqual(g.missing, [], `${where}: controls missing`);
        assert.deepEqual(g.outside, [], `${where}: controls outside the window ${JSON.stringify(g.boxes)}`);
        assert.deepEqual(g.overlaps, [], `${where}: overlapping controls ${JSON.stringify(g.boxes)}`);
        assert.ok(g.labelShown + 0.5 >= g.sixChars, `${where}: the label shows ${g.labelShown} px of the ${g.sixChars} px of its first six characters`);
        assert.equal(g.countShown, true, `${where}: the count badge`);
        assert.ok(g.group >= 128, `${where}: group filter ${g.group} px`);
        assert.ok(g.drag >= 48, `${where}: drag area ${g.drag} px`);
        assert.equal(g.overflow, 0, `${where}: the header overflows`);
        if (w === 900) await shoot(t, app, `header-${state}-${w}-${theme}-${open ? 'open' : 'folded'}`);
      }
      await setSidebar(app, w > 1200);
    }
  }
  await setTheme(app, 'light');
}

test('header: idle, checking, downloading and ready pill at 900 × 600 and 1330 × 830, sidebar open and folded', async (t) => {
  const server = await startUpdateServer(kit);
  Object.assign(server.state, { version: '0.1.0', down: true });
  t.cleanups.push(() => server.close());
  const app = await launch(t, server);

  // The sidebar folds by itself below 1200 px and comes back above it.
  await resizeWindow(app, 900, 600);
  await until(app, `document.querySelector('.vl-sidebar').classList.contains('vl-sidebar-collapsed')`, 'the sidebar folded at 900 px');
  await resizeWindow(app, 1330, 830);
  await until(app, `!document.querySelector('.vl-sidebar').classList.contains('vl-sidebar-collapsed')`, 'the sidebar open again at 1330 px');
  // Opened by hand in the small window it floats: the page keeps its place and a menu choice folds it.
  await resizeWindow(app, 900, 600);
  const place = () => exec(app, `return { main: Math.round(document.querySelector('.vl-main').getBoundingClientRect().left),
    panel: Math.round(document.querySelector('.vl-sidebar-panel').getBoundingClientRect().top) };`);
  const folded = await place();
  await setSidebar(app, true);
  await settle(300);
  assert.deepEqual(await place(), { main: folded.main, panel: 64 });
  await clickText(app, '店铺中心');
  await waitText(app, '管理所有授权店铺');
  await until(app, `document.querySelector('.vl-sidebar').classList.contains('vl-sidebar-collapsed')`, 'the sidebar folded after a choice');
  await setSidebar(app, true);
  await exec(app, `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
  await until(app, `document.querySelector('.vl-sidebar').classList.contains('vl-sidebar-collapsed')`, 'Escape to fold the sidebar');
  await resizeWindow(app, 1330, 830);

  // Idle (the automatic check found the host down).
  await waitFor(() => server.count('/velstrand/update.json') >= 1, { timeout: 20000, what: 'the automatic check' });
  await until(app, `document.querySelector('.titlebar-version-btn') && !document.querySelector('.titlebar-version-btn').disabled`, 'the idle pill');
  await checkHeader(t, app, 'idle');

  // Checking: a slow manifest keeps the pill spinning.
  Object.assign(server.state, { down: false, version: '0.2.0', manifestDelay: 12000, send: 'slow', pieces: 60, pieceDelay: 1000 });
  await resizeWindow(app, 900, 600);
  await click(app, '.titlebar-version-btn');
  await until(app, `document.querySelector('.titlebar-version-btn')?.disabled`, 'the pill checking');
  const g = await headerGeometry(app);
  assert.deepEqual([g.outside, g.overlaps], [[], []], 'checking');
  assert.ok(g.labelShown + 0.5 >= g.sixChars && g.countShown && g.group >= 128, `checking: ${JSON.stringify(g)}`);

  // Downloading, with its percent, for about a minute.
  await waitFor(async () => /pct/.test((await pillClass(app)) || ''), { timeout: 40000, what: 'the download' });
  await checkHeader(t, app, 'downloading');
  assert.match(await pillClass(app), /pct/, 'still downloading after the checks');

  // Ready to restart.
  await waitFor(async () => /update-badge-ready/.test((await pillClass(app)) || ''), { timeout: 90000, what: 'the update ready' });
  await exec(app, `document.querySelectorAll('.ant-notification-notice-close').forEach((b) => b.click());`);
  await checkHeader(t, app, 'ready');
}, { timeout: 420000 });

test('header: a refused update leaves the pill with its error, and the header still fits', async (t) => {
  const server = await startUpdateServer(kit);
  Object.assign(server.state, { version: '0.2.0', tampered: true });
  t.cleanups.push(() => server.close());
  const app = await launch(t, server);
  await waitFor(async () => exec(app, `return !!document.querySelector('.version-pill-error');`), { timeout: 40000, what: 'the refused package' });
  await checkHeader(t, app, 'available');
}, { timeout: 300000 });
