// A web process that ends must not leave a blank window: the page is loaded
// again (three times a minute at most, then a message names the log file),
// and the log says why. The web process is killed from outside: SIGABRT ends
// it as a fault does (SIGSEGV sent from outside is swallowed by the handler
// JavaScriptCore keeps for its memory guards), SIGKILL without a chance to
// clean up. WebDriver ends its session when the page crashes, so after the
// first crash the window is watched through its pixels: the dashboard of the
// demo data shows its figures only once its commands have answered.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { logFileOf, vlcall } from '../lib/app.mjs';
import { test } from '../lib/harness.mjs';
import { captureWindow, imageStats, sh, sleep, waitFor, xdotool } from '../lib/x11.mjs';

const RELOADED = /\[velstrand_lib\]\[WARN\] the web process of window "main" ended \(crashed\); loading the page again$/gm;
const GIVEN_UP = /\[velstrand_lib\]\[WARN\] the web process of window "main" ended \(crashed\); too many times, not reloading$/gm;
const countOf = (re, text) => (text.match(re) ?? []).length;
// Captures of the same page differ at most in some antialiasing where WebKit
// composites (a few thousand of 1.1 million pixels); the collapsed sidebar
// moves the whole page.
const SAME_PAGE = 5000;
const OTHER_LAYOUT = 50000;

async function webProcessOf(pid) {
  const out = await sh('pgrep', ['-P', String(pid)], { allowFail: true });
  for (const child of out.split('\n').filter(Boolean).map(Number)) {
    try {
      if (fs.readFileSync(`/proc/${child}/comm`, 'utf8').startsWith('WebKitWebProces')) return child;
    } catch {}
  }
  return 0;
}

function ended(pid) {
  try {
    return /^State:\s+Z/m.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  } catch {
    return true;
  }
}

/** Pixels that differ between two captures (1% colour fuzz); compare prints the count on stderr. */
function differingPixels(a, b) {
  return new Promise((resolve) =>
    execFile('compare', ['-metric', 'AE', '-fuzz', '1%', a, b, 'null:'], (_, __, stderr) => {
      const n = Number.parseFloat(stderr);
      resolve(Number.isFinite(n) ? n : Infinity);
    }),
  );
}

/**
 * The program on a data folder with the demo data, its dashboard settled on
 * screen (`shot`). WebDriver is used only before the first crash.
 */
async function startOnDashboard(t) {
  const home = t.dataHome();
  for (const [cmd, args] of [['seed_demo_data', {}], ['set_config', { key: 'onboarding_seen', value: '1' }]]) {
    assert.equal((await vlcall(home, cmd, args)).ok, true, cmd);
  }
  const app = await t.launchDriven(home);
  await waitFor(() => app.execute('return document.body.innerText.includes("跨 3 个店铺");'), { timeout: 20000, what: 'the dashboard' });
  const win = await app.mainWindow();
  const shot = t.artifact('dashboard.png');
  const probe = t.artifact('probe.png');
  // Settled: two captures a second apart agree and show a page, not a blank window.
  await waitFor(
    async () => {
      await captureWindow(win, shot);
      await sleep(1000);
      await captureWindow(win, probe);
      return (await imageStats(shot)).stddev > 0.05 && (await differingPixels(shot, probe)) === 0;
    },
    { timeout: 30000, interval: 0, what: 'the dashboard to settle' },
  );
  return { app, win, shot, probe };
}

/** Kills the web process with `signal` and waits until it has ended and another one has started. */
async function crash(app, signal) {
  const web = await waitFor(() => webProcessOf(app.pid), { what: 'the web process' });
  const killedAt = Date.now();
  process.kill(web, signal);
  await waitFor(() => ended(web), { what: 'the web process to end' });
  await waitFor(async () => {
    const next = await webProcessOf(app.pid);
    return next && next !== web;
  }, { timeout: 15000, what: 'a new web process' });
  return killedAt;
}

test('a crashed web process is replaced: the dashboard and its figures are back within 5 s, and the log says why', async (t) => {
  const { app, win, shot, probe } = await startOnDashboard(t);
  // The collapsed sidebar lives in the page's memory only, so the window
  // shows the settled dashboard again only once a new page has loaded; the
  // figures on it come from commands that page has called.
  await app.execute('document.querySelector(".vl-header-left button").click(); return true;');
  await waitFor(async () => {
    await captureWindow(win, probe);
    return (await differingPixels(shot, probe)) > OTHER_LAYOUT;
  }, { what: 'the collapsed sidebar' });

  const killedAt = await crash(app, 'SIGABRT');
  await waitFor(
    async () => {
      await captureWindow(win, probe);
      return (await differingPixels(shot, probe)) <= SAME_PAGE;
    },
    { timeout: 15000, interval: 50, what: 'the dashboard of a new page' },
  );
  const took = Date.now() - killedAt;
  assert.ok(took <= 5000, `the page came back after ${took} ms`);
  assert.equal(countOf(RELOADED, fs.readFileSync(logFileOf(app.home), 'utf8')), 1);
}, { timeout: 90000 });

test('the fourth crash within a minute is not reloaded: a message over the window names the log file', async (t) => {
  const { app, win } = await startOnDashboard(t);
  for (const signal of ['SIGKILL', 'SIGABRT', 'SIGKILL']) {
    await crash(app, signal);
    await sleep(1000);
  }
  const web = await webProcessOf(app.pid);
  process.kill(web, 'SIGABRT');
  // The message is a window of its own, transient for the window "main".
  const dialog = await waitFor(
    async () => {
      const out = await xdotool('search', '--onlyvisible', '--pid', String(app.pid), '--name', '^Velstrand$');
      for (const id of out.split('\n').filter(Boolean).map(Number)) {
        if (id === win) continue;
        const transient = await sh('xprop', ['-id', String(id), 'WM_TRANSIENT_FOR'], { allowFail: true });
        const m = /window id # (0x[0-9a-f]+)/.exec(transient);
        if (m && Number.parseInt(m[1], 16) === win) return id;
      }
      return 0;
    },
    { timeout: 10000, what: 'the message over the window' },
  );
  await captureWindow(dialog, t.artifact('message.png'));
  const log = fs.readFileSync(logFileOf(app.home), 'utf8');
  assert.equal(countOf(RELOADED, log), 3, log);
  assert.equal(countOf(GIVEN_UP, log), 1, log);
  // Nothing reloads behind the message: no new web process starts.
  await sleep(1500);
  assert.equal(await webProcessOf(app.pid), 0);
  assert.equal(ended(app.pid), false, 'the program itself runs on');
}, { timeout: 180000 });
