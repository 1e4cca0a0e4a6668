// The page-drawn title bar against the real window: maximise/restore,
// minimise, hover colours and the drag area's double click.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { geometry, xdotool } from '../lib/x11.mjs';
import { click, exec, ok, settle, startPages, until } from './pages-support.mjs';

const pointer = (app, actions) =>
  app.session('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });

/** Screen position of an element's centre, for real clicks with xdotool. */
async function onScreen(app, selector) {
  const [x, y] = await exec(app, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
  const g = await geometry(await app.mainWindow());
  return [g.x + x, g.y + y];
}

const isMaximized = (app) => ok(app, 'plugin:window|is_maximized');

async function hover(app, selector) {
  const r = await exec(app, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];`);
  await pointer(app, [{ type: 'pointerMove', x: Math.round(r[0]), y: Math.round(r[1]), origin: 'viewport' }]);
}

const look = (app, label) =>
  exec(
    app,
    `const b = document.querySelector('.vl-window-button[aria-label="${label}"]');
     const s = getComputedStyle(b);
     return [s.backgroundColor, s.color];`,
  );

test('pages: title bar buttons maximise, restore and minimise the real window; hover colours', async (t) => {
  const app = await startPages(t);
  assert.equal(await ok(app, 'plugin:window|is_maximized'), false);

  await click(app, '.vl-window-button[aria-label="最大化"]');
  await until(app, `document.querySelector('.vl-window-button[aria-label="还原"]')`, 'the restore button after a resize');
  assert.equal(await ok(app, 'plugin:window|is_maximized'), true);
  await click(app, '.vl-window-button[aria-label="还原"]');
  await until(app, `document.querySelector('.vl-window-button[aria-label="最大化"]')`, 'the maximise button again');
  assert.equal(await ok(app, 'plugin:window|is_maximized'), false);

  // Hover: close turns #e81123 with a white icon, the others the secondary fill.
  await hover(app, '.vl-window-button[aria-label="关闭"]');
  await settle(300);
  assert.deepEqual(await look(app, '关闭'), ['rgb(232, 17, 35)', 'rgb(255, 255, 255)']);
  await hover(app, '.vl-window-button[aria-label="最小化"]');
  await settle(300);
  const [minBg] = await look(app, '最小化');
  assert.notEqual(minBg, 'rgba(0, 0, 0, 0)');
  // The close button eases back to transparent.
  await until(app, `getComputedStyle(document.querySelector('.vl-window-button[aria-label="关闭"]')).backgroundColor === 'rgba(0, 0, 0, 0)'`, 'close back to transparent');

  // A right press on the drag area neither drags nor maximises.
  const area = await exec(app, `const r = document.querySelector('.vl-drag-area').getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
  const before = await geometry(await app.mainWindow());
  await xdotool('mousemove', String(before.x + area[0]), String(before.y + area[1]));
  await xdotool('mousedown', '3');
  await xdotool('mousemove_relative', '--', '-80', '40');
  await xdotool('mouseup', '3');
  await settle(500);
  assert.deepEqual(await geometry(await app.mainWindow()), before);
  assert.equal(await ok(app, 'plugin:window|is_maximized'), false);

  // A left press drags the window with the pointer.
  await xdotool('mousemove', String(before.x + area[0]), String(before.y + area[1]));
  await xdotool('mousedown', '1');
  await settle(200);
  for (let i = 0; i < 4; i++) {
    await xdotool('mousemove_relative', '--', '-20', '10');
    await settle(50);
  }
  await xdotool('mouseup', '1');
  await settle(500);
  const after = await geometry(await app.mainWindow());
  // The window manager may swallow the first few pixels of the motion.
  const moved = [after.x - before.x, after.y - before.y];
  assert.ok(Math.abs(moved[0] + 80) <= 10 && Math.abs(moved[1] - 40) <= 10, `moved by ${moved}`);

  // A real click: once the window has been moved, a WebDriver click that
  // iconifies it may never get its answer.
  const [mx, my] = await onScreen(app, '.vl-window-button[aria-label="最小化"]');
  await xdotool('mousemove', String(mx), String(my), 'click', '1');
  const minimised = await (async () => {
    for (let i = 0; i < 30; i++) {
      if (await ok(app, 'plugin:window|is_minimized')) return true;
      await settle(100);
    }
    return false;
  })();
  assert.equal(minimised, true);
});

test('pages: a double click on the drag area maximises the real window and another restores it', async (t) => {
  const app = await startPages(t);
  const before = await geometry(await app.mainWindow());
  assert.equal(await isMaximized(app), false);

  // A single click leaves no drag behind: later motion does not move the window.
  const [cx, cy] = await onScreen(app, '.vl-drag-area');
  await xdotool('mousemove', String(cx), String(cy), 'click', '1');
  await settle(200);
  await xdotool('mousemove_relative', '--', '-80', '40');
  await settle(600);
  assert.deepEqual(await geometry(await app.mainWindow()), before);
  assert.equal(await isMaximized(app), false);

  const doubleClick = async () => {
    const [x, y] = await onScreen(app, '.vl-drag-area');
    await xdotool('mousemove', String(x), String(y), 'click', '--repeat', '2', '--delay', '80', '1');
  };

  await doubleClick();
  await until(app, `document.querySelector('.vl-window-button[aria-label="还原"]')`, 'the restore button after a double click');
  assert.equal(await isMaximized(app), true);
  const max = await geometry(await app.mainWindow());
  assert.ok(max.width > before.width && max.height > before.height, `maximised to ${JSON.stringify(max)}`);

  await settle(500);
  await doubleClick();
  await until(app, `document.querySelector('.vl-window-button[aria-label="最大化"]')`, 'the maximise button after the second double click');
  assert.equal(await isMaximized(app), false);
  await settle(300);
  // Back where it was: neither double click moved the window.
  assert.deepEqual(await geometry(await app.mainWindow()), before);
});
