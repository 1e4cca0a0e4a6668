#!/usr/bin/env node
// Start-up figures of the real program against the minimal WebKitGTK program
// (tests/e2e/webkit_reference.c: same window size, same WebKit settings, a
// one-line page), started interleaved under Xvfb. Each figure is printed as
// program / reference / ratio with min, median and max.
//
//  - first contentful paint: the page's Paint Timing entry, read over
//    WebKitWebDriver (both programs are started by the driver the same way),
//    in ms from this script's monotonic clock at the session request that
//    spawns the program;
//  - pixels on screen: ms from this script's clock at spawn (plain start, no
//    driver) to the first capture of the window with a painted page
//    (window_painted.c polls it through X shared memory);
//  - RSS of the UI process and of WebKit's web process, 1 s after the first
//    paint;
//  - the dashboard's title and figures on screen: ms from the same mark to
//    the frame in which the dashboard shows its title and the four figures
//    of the demo data (the program only; the data folder holds the demo
//    data and onboarding is marked seen, as for a returning user).
// The first start of each (new data folder, cold caches) is left out.
//
//   xvfb-run -a -s '-screen 0 1400x900x24' dbus-run-session \
//     node tests/e2e/measure-startup.mjs --app build/src/app/velstrand [runs]
//
// --reference PATH overrides <build>/tests/e2e/webkit_reference (window_painted
// is taken from the same folder); --vlcall PATH overrides
// <build>/tools/vlcall/vlcall. --baseline PATH adds another build of the
// program (an older one) to the same interleaved runs and prints the program
// against it as well. Environment variables reach every program (e.g.
// WEBKIT_DISABLE_COMPOSITING_MODE=1).
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the clock ----

/** This script's monotonic clock, in ms (fractional). */
export const clock = () => performance.now();

/**
 * ms from a mark of `clock()` to a time a page reports as epoch ms
 * (performance.timeOrigin + entry.startTime). Node's timeOrigin + now() is
 * the same high-resolution epoch the page uses.
 */
export const sinceMark = (pageEpochMs, mark) => pageEpochMs - (performance.timeOrigin + mark);

/** min, median and max of a list of numbers. */
export function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
}

// ---- processes and the X display ----

async function sh(cmd, args) {
  try {
    return (await run(cmd, args, { maxBuffer: 64 << 20, encoding: 'buffer' })).stdout;
  } catch {
    return null;
  }
}

async function childPids(pid) {
  const out = await sh('pgrep', ['-P', String(pid)]);
  return out ? out.toString().trim().split('\n').filter(Boolean).map(Number) : [];
}

async function childrenNamed(pid, prefix) {
  const found = [];
  for (const child of await childPids(pid)) {
    try {
      if (fs.readFileSync(`/proc/${child}/comm`, 'utf8').startsWith(prefix)) found.push(child);
    } catch {}
  }
  return found;
}

function rssKb(pid) {
  try {
    return Number(/^VmRSS:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return 0;
  }
}

async function poll(fn, { timeout = 30000, interval = 10, what }) {
  const end = clock() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (clock() > end) throw new Error(`timed out waiting for ${what}`);
    if (interval) await sleep(interval);
  }
}

/** The big visible top-level window of a process (not its tray icon). */
async function windowOf(pid) {
  const out = await sh('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
  if (!out) return 0;
  for (const id of out.toString().trim().split('\n').map(Number)) {
    const g = await sh('xdotool', ['getwindowgeometry', '--shell', String(id)]);
    if (!g) continue;
    const w = Number(/WIDTH=(\d+)/.exec(g.toString())[1]);
    const h = Number(/HEIGHT=(\d+)/.exec(g.toString())[1]);
    if (w >= 200 && h >= 200) return id;
  }
  return 0;
}

/**
 * Waits until the window shows a painted page: window_painted (built beside
 * the reference program) polls its pixels through X shared memory.
 */
async function painted(win, probe) {
  return (await sh(probe, [String(win), '30000'])) !== null;
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

async function kill(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {}
}

// ---- one start of each kind ----

// Run on every poll: first contentful paint, and the frame in which the
// dashboard first shows its title and the demo data's four figures (an
// observer installed on the first poll; `late` when they were already there).
const PAGE_TIMES = `
  if (!window.__vlContent) {
    const c = (window.__vlContent = { at: 0, late: false });
    const ready = () => {
      const sub = document.querySelector('.vl-dash-subtitle');
      return !!document.querySelector('.vl-dash-title') && !!sub && /跨 [1-9]/.test(sub.textContent) &&
        document.querySelectorAll('.vl-stat-value').length === 4;
    };
    const stamp = () => requestAnimationFrame(() => { c.at = performance.timeOrigin + performance.now(); });
    if (ready()) {
      c.late = true;
      stamp();
    } else {
      const mo = new MutationObserver(() => { if (ready()) { mo.disconnect(); stamp(); } });
      mo.observe(document, { subtree: true, childList: true, characterData: true });
    }
  }
  const p = performance.getEntriesByName('first-contentful-paint')[0];
  return { fcp: p ? performance.timeOrigin + p.startTime : 0, content: window.__vlContent.at, late: window.__vlContent.late };`;

/**
 * A start under WebKitWebDriver: first contentful paint, the two RSS figures
 * and (`content`) the dashboard's title and figures on screen.
 */
async function drivenStart(binary, env, { content = false } = {}) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const exited = new Promise((r) => driver.on('exit', r));
  const base = `http://127.0.0.1:${port}`;
  const request = async (method, route, body) =>
    (await fetch(base + route, { method, headers: { 'content-type': 'application/json' }, body: body && JSON.stringify(body) })).json();
  try {
    await poll(async () => (await fetch(`${base}/status`).catch(() => null))?.ok, { what: 'WebKitWebDriver' });
    const mark = clock();
    const session = await request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    });
    if (!session.value?.sessionId) throw new Error(`WebDriver session: ${JSON.stringify(session.value)}`);
    const id = session.value.sessionId;
    const pid = (await childPids(driver.pid))[0];
    const script = content
      ? PAGE_TIMES
      : 'const p = performance.getEntriesByName("first-contentful-paint")[0]; return { fcp: p ? performance.timeOrigin + p.startTime : 0 };';
    const times = await poll(
      async () => {
        const t = (await request('POST', `/session/${id}/execute/sync`, { script, args: [] })).value;
        return t?.fcp && (!content || t.content) ? t : 0;
      },
      { interval: 20, what: content ? 'the dashboard' : 'first contentful paint' },
    );
    const fcp = sinceMark(times.fcp, mark);
    const dashboard = content ? sinceMark(times.content, mark) : undefined;
    if (times.late) console.error('note: the dashboard was complete before the first poll; its time is late');
    await sleep(1000);
    const ui = rssKb(pid);
    const web = (await childrenNamed(pid, 'WebKitWebProces')).reduce((sum, p) => sum + rssKb(p), 0);
    await kill(pid);
    return { fcp, dashboard, ui, web };
  } finally {
    driver.kill('SIGTERM');
    await Promise.race([exited, sleep(3000)]);
  }
}

/** A plain start: ms from spawn to the first capture showing a painted page. */
async function plainStart(binary, env, probe) {
  const mark = clock();
  const proc = spawn(binary, [], { env, stdio: 'ignore' });
  const exited = new Promise((r) => proc.on('exit', r));
  try {
    const win = await poll(() => windowOf(proc.pid), { what: 'the window' });
    if (!(await painted(win, probe))) throw new Error('timed out waiting for a painted window');
    return clock() - mark;
  } finally {
    await kill(proc.pid);
    await exited;
  }
}

// ---- the report ----

const fmt = (v, unit) => (unit === 'MB' ? (v / 1024).toFixed(1) : Math.round(v).toString());
const triple = (s, unit) => `${fmt(s.median, unit)} (${fmt(s.min, unit)}–${fmt(s.max, unit)})`;

export function reportLine(name, unit, program, reference, against = 'reference') {
  const p = summary(program);
  const r = summary(reference);
  const pairs = summary(program.map((v, i) => v / reference[i]));
  return `${name} (${unit}): program ${triple(p, unit)} / ${against} ${triple(r, unit)} / ratio ${(p.median / r.median).toFixed(2)} (per run ${pairs.min.toFixed(2)}–${pairs.max.toFixed(2)}, median ${pairs.median.toFixed(2)})`;
}

/** Demo data and onboarding marked seen in the data folder under `home`. */
async function seedDataFolder(vlcall, home) {
  const dir = path.join(home, 'com.brenmoor.velstrand');
  for (const [cmd, args] of [
    ['seed_demo_data', {}],
    ['set_config', { key: 'onboarding_seen', value: '1' }],
  ]) {
    const out = await sh(vlcall, ['--data-dir', dir, cmd, JSON.stringify(args)]);
    if (!out || !('ok' in JSON.parse(out.toString()))) throw new Error(`vlcall ${cmd} failed`);
  }
}

async function main() {
  const argv = process.argv.slice(2);
  let runs = 7;
  let app;
  let reference;
  let baseline;
  let vlcall;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--app') app = path.resolve(argv[++i]);
    else if (argv[i] === '--reference') reference = path.resolve(argv[++i]);
    else if (argv[i] === '--baseline') baseline = path.resolve(argv[++i]);
    else if (argv[i] === '--vlcall') vlcall = path.resolve(argv[++i]);
    else runs = Number(argv[i]);
  }
  if (!app) throw new Error('--app PATH is required');
  reference ??= path.resolve(path.dirname(app), '../../tests/e2e/webkit_reference');
  vlcall ??= path.resolve(path.dirname(app), '../../tools/vlcall/vlcall');
  if (!fs.existsSync(reference)) throw new Error(`no reference program at ${reference}`);
  const probe = path.join(path.dirname(reference), 'window_painted');

  const wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  await sleep(300);
  const home = fs.mkdtempSync('/tmp/vl-perf-');
  const env = { ...process.env, XDG_DATA_HOME: home };
  const binaries = { program: app, reference, ...(baseline ? { baseline } : {}) };
  const kinds = Object.keys(binaries);
  const fig = Object.fromEntries(kinds.map((k) => [k, { fcp: [], dashboard: [], pixels: [], ui: [], web: [] }]));
  const isProgram = (who) => who !== 'reference';
  try {
    await seedDataFolder(vlcall, home);
    // Cold starts (empty caches) are not counted.
    for (const who of kinds) {
      await drivenStart(binaries[who], env, { content: isProgram(who) });
      await plainStart(binaries[who], env, probe);
    }
    for (let i = 0; i < runs; i++) {
      // Each kind goes first as often as the others.
      const order = kinds.map((_, j) => kinds[(i + j) % kinds.length]);
      for (const who of order) {
        const d = await drivenStart(binaries[who], env, { content: isProgram(who) });
        fig[who].fcp.push(d.fcp);
        if (isProgram(who)) fig[who].dashboard.push(d.dashboard);
        fig[who].ui.push(d.ui);
        fig[who].web.push(d.web);
      }
      for (const who of order) fig[who].pixels.push(await plainStart(binaries[who], env, probe));
    }
  } finally {
    wm.kill();
    fs.rmSync(home, { recursive: true, force: true });
  }
  const p = fig.program;
  const r = fig.reference;
  console.log(`runs: ${runs} interleaved; ${new Date().toISOString()}; ${process.env.WEBKIT_DISABLE_COMPOSITING_MODE ? 'compositing off' : 'compositing as built'}`);
  console.log(reportLine('first contentful paint', 'ms', p.fcp, r.fcp));
  console.log(reportLine('pixels on screen', 'ms', p.pixels, r.pixels));
  console.log(reportLine('web process RSS', 'MB', p.web, r.web));
  console.log(reportLine('UI process RSS', 'MB', p.ui, r.ui));
  console.log(`program first contentful paint, every run (ms): ${p.fcp.map(Math.round).join(', ')}`);
  console.log(`dashboard title and figures on screen (ms): program ${triple(summary(p.dashboard), 'ms')}`);
  if (baseline) {
    const b = fig.baseline;
    console.log(`against the baseline build ${baseline}:`);
    console.log(reportLine('first contentful paint', 'ms', p.fcp, b.fcp, 'baseline'));
    console.log(reportLine('dashboard title and figures on screen', 'ms', p.dashboard, b.dashboard, 'baseline'));
    console.log(reportLine('pixels on screen', 'ms', p.pixels, b.pixels, 'baseline'));
    console.log(reportLine('web process RSS', 'MB', p.web, b.web, 'baseline'));
    console.log(reportLine('UI process RSS', 'MB', p.ui, b.ui, 'baseline'));
    console.log(`baseline first contentful paint, every run (ms): ${b.fcp.map(Math.round).join(', ')}`);
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  await main();
}
