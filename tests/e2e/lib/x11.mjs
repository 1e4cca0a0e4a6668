// X11 helpers for window and tray tests: xdotool, ImageMagick, processes.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function sh(cmd, args, { allowFail = false } = {}) {
  try {
    const { stdout } = await run(cmd, args, { maxBuffer: 16 << 20 });
    return stdout.trim();
  } catch (e) {
    if (allowFail) return '';
    throw new Error(`${cmd} ${args.join(' ')} failed: ${e.stderr || e.message}`);
  }
}

export const xdotool = (...args) => sh('xdotool', args, { allowFail: true });

/** Polls `fn` until it returns a truthy value; throws with `what` on timeout. */
export async function waitFor(fn, { timeout = 10000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

/**
 * Windows of a process whose title is exactly `title`, leaving out small
 * ones (the tray icon's window carries the same title).
 */
export async function windowsOf(pid, { title = 'Velstrand', visibleOnly = false } = {}) {
  const args = ['search'];
  if (visibleOnly) args.push('--onlyvisible');
  args.push('--pid', String(pid), '--name', `^${title}$`);
  const out = await xdotool(...args);
  const ids = out ? out.split('\n').map(Number) : [];
  const big = [];
  for (const id of ids) {
    const g = await geometry(id).catch(() => null);
    if (g && g.width >= 200 && g.height >= 200) big.push(id);
  }
  return big;
}

/** Whether the window is mapped and viewable. */
export async function isViewable(windowId) {
  const out = await sh('xwininfo', ['-id', String(windowId)], { allowFail: true });
  return /Map State: IsViewable/.test(out);
}

export async function geometry(windowId) {
  const out = await xdotool('getwindowgeometry', '--shell', String(windowId));
  const g = Object.fromEntries(out.split('\n').map((l) => l.split('=')));
  return { x: +g.X, y: +g.Y, width: +g.WIDTH, height: +g.HEIGHT };
}

/** Screenshot of one window (or the root with 'root') with ImageMagick. */
export async function captureWindow(windowId, file) {
  await sh('import', ['-window', String(windowId), file]);
  return file;
}

/** Standard deviation of the image's pixels (0 for a blank image) and its colour count. */
export async function imageStats(file) {
  const out = await sh('convert', [file, '-format', '%[fx:standard_deviation] %k', 'info:']);
  const [sd, colors] = out.split(' ');
  return { stddev: Number(sd), colors: Number(colors) };
}

/** Whether the window's _NET_WM / Motif hints ask for no decorations. */
export async function motifDecorations(windowId) {
  const out = await sh('xprop', ['-id', String(windowId), '_MOTIF_WM_HINTS'], { allowFail: true });
  return out;
}

/** Starts a helper process (window manager, tray host) that the test owns. */
export function startHelper(cmd, args) {
  const p = spawn(cmd, args, { stdio: 'ignore' });
  p.on('error', () => {});
  return p;
}

/** Resident set size of one process, in kB. */
export async function rssKb(pid) {
  const out = await sh('ps', ['-o', 'rss=', '-p', String(pid)], { allowFail: true });
  return Number(out) || 0;
}
