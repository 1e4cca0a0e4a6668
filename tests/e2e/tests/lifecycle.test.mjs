// The process lifecycle: the tray, hiding on close, the exit status, and
// the log file, on the real program started directly.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { dataDirOf, logFileOf } from '../lib/app.mjs';
import { test } from '../lib/harness.mjs';
import { geometry, isViewable, sh, sleep, waitFor, xdotool } from '../lib/x11.mjs';


/** Centre of our icon in a trayer panel (the panel holds nothing else). */
async function trayIconCentre() {
  const panel = await waitFor(async () => Number((await xdotool('search', '--onlyvisible', '--class', 'trayer')).split('\n')[0]), {
    what: 'the tray host',
  });
  const g = await waitFor(async () => {
    const geo = await geometry(panel);
    return geo.width >= 16 ? geo : null;
  }, { what: 'the icon in the tray' });
  return { x: g.x + Math.floor(g.width / 2), y: g.y + Math.floor(g.height / 2) };
}

test('closing hides, the tray brings the window back, and 退出 ends with status 0', async (t) => {
  t.helper('trayer', ['--edge', 'bottom', '--align', 'right', '--widthtype', 'request',
    '--height', '24', '--SetDockType', 'true', '--expand', 'false', '--transparent', 'false']);
  const app = t.launch();
  const win = await app.mainWindow();

  // A close request through the window manager (_NET_CLOSE_WINDOW), as its
  // close key or a taskbar's close item sends it.
  await sh('wmctrl', ['-i', '-c', String(win)]);
  await waitFor(async () => !(await isViewable(win)), { what: 'the window to hide' });
  await sleep(300);
  assert.equal(app.alive, true);

  const icon = await trayIconCentre();
  await xdotool('mousemove', String(icon.x), String(icon.y), 'click', '1');
  await waitFor(() => isViewable(win), { what: 'a left click to show the window' });

  // Right click opens the menu: "显示窗口", then "退出".
  await xdotool('mousemove', String(icon.x), String(icon.y), 'click', '3');
  await sleep(500);
  await xdotool('key', 'Down', 'Down', 'Return');
  const { code, signal } = await Promise.race([
    app.exited,
    sleep(10000).then(() => ({ code: 'still running', signal: null })),
  ]);
  assert.deepEqual({ code, signal }, { code: 0, signal: null });
}, { timeout: 60000 });

test('the start succeeds without a tray host', async (t) => {
  const app = t.launch();
  await app.mainWindow();
  await sleep(500);
  assert.equal(app.alive, true);
  assert.equal(app.stderr.includes('托盘'), false);
});

test('the log file holds warnings in UTC line format, no info, and a full file is replaced', async (t) => {
  const home = t.dataHome();
  const log = logFileOf(home);
  fs.mkdirSync(path.dirname(log), { recursive: true });
  fs.writeFileSync(log, 'x'.repeat(40000));

  const first = t.launch(home);
  await first.mainWindow();
  assert.ok(fs.statSync(log).size < 40000, 'the full log file was not replaced');

  // A restore staged while another instance holds the database is not taken
  // over: the second instance warns.
  fs.copyFileSync(path.join(dataDirOf(home), 'app.db'), path.join(dataDirOf(home), 'restore-staging.db'));
  const second = t.launch(home);
  await waitFor(() => second.stdout.includes('恢复暂存接管失败'), { what: 'the warning on stdout' });

  const text = fs.readFileSync(log, 'utf8');
  const lines = text.split('\n').filter(Boolean);
  assert.ok(lines.length >= 1);
  for (const line of lines) {
    assert.match(line, /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[\w:]+\]\[(WARN|ERROR)\] /, line);
  }
  const warn = lines.find((l) => l.includes('恢复暂存接管失败（忽略，继续用现有库）: '));
  assert.ok(warn, text);
  assert.ok(!text.includes('系统托盘初始化完成') && !text.includes('数据库初始化完成'), text);
  assert.ok(!text.includes('\r'));
  // UTC: the stamp is within a minute of now in UTC.
  const [, date, time] = warn.match(/^\[(.+?)\]\[(.+?)\]/);
  const stamp = Date.parse(`${date}T${time}Z`);
  assert.ok(Math.abs(Date.now() - stamp) < 60000, `stamp ${date} ${time} is not UTC`);
  assert.ok(second.stdout.includes(warn), 'stdout carries the same line');
});

test('a fatal start-up failure reports on stderr and aborts', async (t) => {
  const cases = [
    {
      // The log folder cannot be made: building the application fails.
      prepare: (home) => fs.writeFileSync(dataDirOf(home), 'not a folder'),
      report: 'error while running the application: plugin log: ',
    },
    {
      // The database cannot be opened: the set-up hook fails.
      prepare: (home) => fs.mkdirSync(path.join(dataDirOf(home), 'app.db'), { recursive: true }),
      report: 'error while setting up the application: setup hook failed: ',
    },
  ];
  for (const c of cases) {
    const home = t.dataHome();
    c.prepare(home);
    const app = t.launch(home);
    const end = await Promise.race([app.exited, sleep(20000).then(() => null)]);
    assert.deepEqual(end, { code: null, signal: 'SIGABRT' }, app.stderr);
    assert.ok(app.stderr.includes(c.report), app.stderr);
  }
});
