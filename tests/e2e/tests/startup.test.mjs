// Start-up: a loose guard that the program paints at all in good time, and
// the clock the start-up benchmark (measure-startup.mjs) times with. The
// figures themselves live in the benchmark, not here.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import path from 'node:path';
import { test } from '../lib/harness.mjs';
import { appBinary } from '../lib/app.mjs';
import { clock, sinceMark, summary } from '../measure-startup.mjs';

test('the measuring clock turns a page-reported epoch time into ms since spawn, to the millisecond', async () => {
  // The child reports the same kind of time a page does (timeOrigin + now)
  // 200 ms after it started; it cannot be earlier than that nor later than
  // the moment its line arrives.
  const mark = clock();
  const child = spawn(process.execPath, [
    '-e',
    'setTimeout(() => console.log(String(performance.timeOrigin + performance.now())), 200)',
  ]);
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  await new Promise((r) => child.on('exit', r));
  const arrived = clock() - mark;
  const reported = sinceMark(Number(out), mark);
  assert.ok(reported >= 195, `reported ${reported} ms, less than the child's own 200 ms`);
  assert.ok(reported <= arrived + 5, `reported ${reported} ms, after the line arrived at ${arrived} ms`);
  assert.deepEqual(summary([5, 1, 9, 3, 7]), { min: 1, median: 5, max: 9 });
});

test('the program paints its window within 5 s of being started', async (t) => {
  // The data folder exists already, as on every start but the first.
  const home = t.dataHome();
  const first = t.launch(home);
  await first.mainWindow(30000);
  await first.stop();

  const probe = path.resolve(path.dirname(appBinary()), '../../tests/e2e/window_painted');
  const mark = clock();
  const app = t.launch(home);
  const win = await app.mainWindow(5000);
  const left = Math.max(0, 5000 - (clock() - mark));
  const painted = await new Promise((resolve) =>
    execFile(probe, [String(win), String(Math.round(left))], (error) => resolve(!error)),
  );
  assert.ok(painted, `no painted window ${Math.round(clock() - mark)} ms after start`);
});
