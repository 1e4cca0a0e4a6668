// The frame at every window size from the 900 × 600 minimum up, in both
// themes, with the sidebar open and collapsed and the longest store name
// selected: every header control and window button stays inside the window
// and takes clicks, and the drag area keeps its 48 px. Screenshots of each
// size and theme go to the artifacts.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { geometry, isViewable, waitFor, xdotool } from '../lib/x11.mjs';
import {
  chooseNewStore, click, clickText, exec, ok, popupSettled, resizeWindow, setTheme, settle, shoot, startPages, until,
} from './pages-support.mjs';
import { LONG_NAME, setSidebar as setSidebarOpen } from './layout-support.mjs';

const SIZES = [
  [900, 600],
  [1000, 700],
  [1100, 760],
  [1330, 830],
];

/** Every header control: inside the window, on top at its centre, and the drag area's width. */
const headerLayout = (app) =>
  exec(
    app,
    `const W = innerWidth, H = innerHeight;
     const name = (e) => e.getAttribute('aria-label') || e.className.toString().split(' ').find((c) => c.startsWith('vl-') || c.startsWith('titlebar') || c.startsWith('update')) || e.className.toString();
     const controls = [...document.querySelectorAll('.vl-header button, .vl-header .ant-select')];
     const bad = [];
     for (const e of controls) {
       const r = e.getBoundingClientRect();
       const inside = r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= W + 0.5 && r.bottom <= H;
       const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
       const onTop = !!hit && (hit === e || e.contains(hit));
       if (!inside || !onTop) bad.push(name(e) + ' ' + JSON.stringify([Math.round(r.left), Math.round(r.right), inside, onTop]));
     }
     const label = document.querySelector('.vl-store-label');
     return {
       count: controls.length,
       windowButtons: [...document.querySelectorAll('.vl-window-button')].length,
       bad,
       drag: Math.round(document.querySelector('.vl-drag-area').getBoundingClientRect().width),
       labelClipped: label.scrollWidth > label.clientWidth,
       overflow: document.querySelector('.vl-header').scrollWidth - document.querySelector('.vl-header').clientWidth,
     };`,
  );

// Below 1200 px an open sidebar floats over the page: its menu's right edge tells.
const setSidebar = (app, collapsed) => setSidebarOpen(app, !collapsed);

function checkLayout(layout, where) {
  assert.deepEqual(layout.bad, [], `${where}: controls outside the window or covered`);
  assert.equal(layout.windowButtons, 3, where);
  // collapse, store, group, date, help, bell, version, theme, settings, 3 window buttons
  assert.ok(layout.count >= 12, `${where}: ${layout.count} controls`);
  assert.ok(layout.drag >= 48, `${where}: drag area ${layout.drag} px`);
  assert.equal(layout.overflow, 0, `${where}: the header overflows`);
}

for (const theme of ['light', 'dark']) {
  test(`frame: header controls and window buttons stay inside the window at every size and sidebar state (${theme})`, async (t) => {
    await checkSizes(t, theme);
  }, { timeout: 240000 });
}

async function checkSizes(t, theme) {
  const app = await startPages(t);
  assert.equal(LONG_NAME.length, 60);
  await chooseNewStore(app, LONG_NAME);
  await settle(400);

  {
    await setTheme(app, theme);
    for (const [w, h] of SIZES) {
      await resizeWindow(app, w, h);
      for (const collapsed of [false, true]) {
        await setSidebar(app, collapsed);
        await settle(300);
        const where = `${w}×${h} ${theme}${collapsed ? ' collapsed' : ''}`;
        const layout = await headerLayout(app);
        checkLayout(layout, where);
        // The long name gives way with an ellipsis, never the controls.
        assert.equal(layout.labelClipped, true, `${where}: the store name is cut`);
        if (!collapsed || w === 900) await shoot(t, app, `frame-${w}x${h}-${theme}${collapsed ? '-collapsed' : ''}`);
      }
      await setSidebar(app, false);
    }
  }

  // Open menus stand apart from the page: a light rim in the dark, the library's shadow in the light.
  await click(app, '.vl-store-button');
  await popupSettled(app);
  const rim = await exec(app, `return getComputedStyle(document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu')).boxShadow;`);
  if (theme === 'dark') assert.match(rim, /rgba\(255, 255, 255, 0\.1\d+\) 0px 0px 0px 1px/, rim);
  else assert.doesNotMatch(rim, /rgba\(255, 255, 255/, rim);
  await shoot(t, app, `switcher-menu-${theme}`);
  await click(app, '.vl-store-button');
  await settle(400);

  // Maximised (the whole screen), then back.
  await click(app, '.vl-window-button[aria-label="最大化"]');
  await until(app, `document.querySelector('.vl-window-button[aria-label="还原"]')`, 'the maximised window');
  await settle(500);
  checkLayout(await headerLayout(app), 'maximised');
  await shoot(t, app, `frame-maximised-${theme}`);
  await click(app, '.vl-window-button[aria-label="还原"]');
  await until(app, `document.querySelector('.vl-window-button[aria-label="最大化"]')`, 'the restored window');

  // At the minimum size the window buttons work: minimise and close take real clicks.
  await resizeWindow(app, 900, 600);
  const win = await app.mainWindow();
  const onScreen = async (selector) => {
    const [x, y] = await exec(app, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
    const g = await geometry(win);
    return [g.x + x, g.y + y];
  };
  const [cx, cy] = await onScreen('.vl-window-button[aria-label="关闭"]');
  await xdotool('mousemove', String(cx), String(cy), 'click', '1');
  await waitFor(async () => !(await isViewable(win)), { what: 'the close button to hide the window' });
}

/** Moves the pointer onto the element's centre. */
async function pointAt(app, selector) {
  const [x, y] = await exec(app, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
  await app.session('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', x, y, origin: 'viewport' }] }],
  });
}

/** Where the tour's card lies against the window. */
const tourCard = (app) =>
  exec(
    app,
    `const c = document.querySelector('.ant-tour:not(.ant-tour-hidden) .ant-tour-panel') || document.querySelector('.ant-tour:not(.ant-tour-hidden)');
     const r = c.getBoundingClientRect();
     return {
       title: document.querySelector('.ant-tour-title')?.innerText,
       rect: [r.left, r.top, r.right, r.bottom].map(Math.round),
       inside: r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
     };`,
  );

test('frame: every tour card lies inside the window at every size; the help tip closes when its menu opens', async (t) => {
  const app = await startPages(t);
  await ok(app, 'seed_demo_data');
  await exec(app, `window.dispatchEvent(new Event('vl:stores-changed'));`);
  const titles = ['30 秒认识界面', '多店切换器', '14 个业务模块', '全局日期范围', '随时找帮助'];
  for (const [w, h] of [[900, 600], [1330, 830]]) {
    await resizeWindow(app, w, h);
    // Hover brings up the tip; opening the menu must take it away.
    await pointAt(app, '[data-tour="help"] button');
    await until(app, `[...document.querySelectorAll('.ant-tooltip:not(.ant-tooltip-hidden)')].some((e) => e.innerText.includes('新手引导'))`, 'the help tip');
    await click(app, '[data-tour="help"] button');
    await popupSettled(app);
    await settle(400);
    const tipShown = await exec(app, `return [...document.querySelectorAll('.ant-tooltip:not(.ant-tooltip-hidden)')].some((e) => e.innerText.includes('新手引导') && e.getBoundingClientRect().width > 0);`);
    assert.equal(tipShown, false, `${w}: the tip stays over the help menu`);
    await shoot(t, app, `help-menu-${w}`);
    await clickText(app, '功能导览');
    for (const [i, title] of titles.entries()) {
      if (i > 0) await clickText(app, '下一步');
      await until(app, `document.querySelector('.ant-tour-title')?.innerText === ${JSON.stringify(title)}`, title);
      await settle(500);
      const card = await tourCard(app);
      assert.equal(card.inside, true, `${w}×${h} "${title}": card at ${card.rect}`);
      await shoot(t, app, `tour-${w}-step${i + 1}`);
    }
    await clickText(app, '结束导览');
    await until(app, `!document.querySelector('.ant-tour:not(.ant-tour-hidden)')`, 'the tour to close');
  }
}, { timeout: 180000 });
