#!/usr/bin/env node
// Start-up figures of the real program under Xvfb, with public tools:
//  - time from process start (/proc/<pid>/stat) to the page's first
//    contentful paint (Paint Timing in the page, read over WebDriver);
//  - time from spawn to the first non-blank screenshot of the window
//    (ImageMagick import, polled; an upper bound of the above);
//  - resident memory (ps) of the program's own process and of WebKit's web
//    and network processes after the first page;
//  - maximum resident memory of a plain start (/usr/bin/time -v).
// The first start on a new data folder (which creates and migrates the
// database) is reported apart; the others reuse that folder, as every later
// start of the program does.
//
//   xvfb-run -a -s '-screen 0 1400x900x24' dbus-run-session \
//     node tests/e2e/measure-startup.mjs --app build/src/app/velstrand [runs]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { DrivenApp, makeDataHome } from './lib/app.mjs';
import { captureWindow, imageStats, rssKb, sh, sleep, startHelper, waitFor, windowsOf } from './lib/x11.mjs';

const argv = process.argv.slice(2);
let runs = 5;
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--app') process.env.VELSTRAND_APP = path.resolve(argv[++i]);
  else runs = Number(argv[i]);
}
const app = process.env.VELSTRAND_APP;

const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString());
const bootTime = Number(/btime (\d+)/.exec(fs.readFileSync('/proc/stat', 'utf8'))[1]);
function processStartMs(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (bootTime + Number(fields[19]) / ticks) * 1000;
}
function childrenNamed(pid, name) {
  const out = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,comm=']).toString();
  return out.split('\n').map((l) => l.trim().split(/\s+/)).filter((f) => f[1] === String(pid) && f[2] && f[2].startsWith(name)).map((f) => Number(f[0]));
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const wm = startHelper('openbox', ['--sm-disable']);
await sleep(300);

const home = makeDataHome('vl-perf-');
const fcp = [];
const rss = [];
const pss = [];
const anon = [];
const webRss = [];
const netRss = [];
let coldFcp = 0;
for (let i = 0; i <= runs; i++) {
  const d = await DrivenApp.start(home);
  const entry = await waitFor(
    () => d.execute('const p = performance.getEntriesByName("first-contentful-paint")[0]; return p ? performance.timeOrigin + p.startTime : 0;'),
    { what: 'first contentful paint' },
  );
  if (i === 0) {
    coldFcp = entry - processStartMs(d.pid);
    await d.stop();
    continue;
  }
  fcp.push(entry - processStartMs(d.pid));
  await sleep(1000);
  rss.push(await rssKb(d.pid));
  const rollup = fs.readFileSync(`/proc/${d.pid}/smaps_rollup`, 'utf8');
  pss.push(Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]));
  anon.push(Number(/^Anonymous:\s+(\d+)/m.exec(rollup)[1]));
  webRss.push(...(await Promise.all(childrenNamed(d.pid, 'WebKitWebProces').map(rssKb))));
  netRss.push(...(await Promise.all(childrenNamed(d.pid, 'WebKitNetworkPr').map(rssKb))));
  await d.stop();
}

// Plain starts (no WebDriver): spawn to first non-blank window capture.
const shot = path.join(os.tmpdir(), `vl-perf-${process.pid}.png`);
const painted = [];
const maxRss = [];
for (let i = 0; i < runs; i++) {
  const t0 = Date.now();
  const timeLog = path.join(home, `time-${i}.txt`);
  const p = spawn('/usr/bin/time', ['-v', '-o', timeLog, app], { env: { ...process.env, XDG_DATA_HOME: home }, stdio: 'ignore' });
  const pid = await waitFor(async () => Number((await sh('pgrep', ['-P', String(p.pid)], { allowFail: true })).split('\n')[0]), { what: 'program' });
  const win = await waitFor(async () => (await windowsOf(pid, { visibleOnly: true }))[0], { timeout: 20000, interval: 20, what: 'window' });
  await waitFor(async () => {
    const s = await imageStats(await captureWindow(win, shot));
    return s.stddev > 0.02 && s.colors > 16;
  }, { timeout: 20000, interval: 0, what: 'paint' });
  painted.push(Date.now() - t0);
  await sleep(1000);
  process.kill(pid, 'SIGTERM');
  await new Promise((r) => p.on('exit', r));
  maxRss.push(Number(/Maximum resident set size \(kbytes\): (\d+)/.exec(fs.readFileSync(timeLog, 'utf8'))[1]));
}
fs.rmSync(home, { recursive: true, force: true });
fs.rmSync(shot, { force: true });
wm.kill();

const mb = (kb) => (kb / 1024).toFixed(1);
console.log(`runs: ${runs}`);
console.log(`first start on a new data folder: process start -> first contentful paint (ms): ${Math.round(coldFcp)}`);
console.log(`process start -> first contentful paint (ms): median ${Math.round(median(fcp))}, all ${fcp.map(Math.round).join(', ')}`);
console.log(`spawn -> first non-blank window capture (ms): median ${median(painted)}, all ${painted.join(', ')}`);
console.log(`RSS of velstrand after the first page (MB): median ${mb(median(rss))}, all ${rss.map(mb).join(', ')}`);
console.log(`PSS of velstrand (MB): median ${mb(median(pss))}; private anonymous memory (MB): median ${mb(median(anon))}`);
console.log(`RSS of WebKitWebProcess (MB): median ${mb(median(webRss))}`);
console.log(`RSS of WebKitNetworkProcess (MB): median ${mb(median(netRss))}`);
console.log(`max RSS of velstrand, /usr/bin/time -v (MB): median ${mb(median(maxRss))}, all ${maxRss.map(mb).join(', ')}`);
