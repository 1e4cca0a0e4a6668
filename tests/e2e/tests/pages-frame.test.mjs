// The page frame in the real program: sidebar, header, title bar, routes,
// themes and the store switcher.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from '../lib/harness.mjs';
import { addStore, click, exec, goTo, settle, shoot, startPages, until } from './pages-support.mjs';

const selectedMenu = (app) =>
  exec(app, `return [...document.querySelectorAll('.vl-sidebar .ant-menu-item-selected')].map((e) => e.innerText.trim());`);

test('pages: the frame draws sidebar, header and title bar', async (t) => {
  const app = await startPages(t);
  const frame = await exec(
    app,
    `const q = (s) => document.querySelector(s);
     const rect = (s) => { const r = q(s).getBoundingClientRect(); return [Math.round(r.width), Math.round(r.height)]; };
     return {
       title: document.title,
       brand: q('.vl-brand').innerText.trim(),
       menu: [...document.querySelectorAll('.vl-sidebar .ant-menu-item')].map((e) => e.innerText.trim()),
       group: q('.vl-sidebar .ant-menu-item-group-title').innerText.trim(),
       foot: q('.vl-sidebar-foot').innerText.trim(),
       sidebar: rect('.vl-sidebar'),
       header: rect('.vl-header')[1],
       windowButtons: [...document.querySelectorAll('.vl-window-button')].map((b) => b.getAttribute('aria-label')),
       tourAnchors: ['sidebar', 'store-switcher', 'date-range', 'help'].map((a) => !!q('[data-tour="' + a + '"]')),
       dateRange: q('[data-tour="date-range"]').innerText.trim(),
       dragArea: rect('.vl-drag-area')[0] > 100,
     };`,
  );
  assert.equal(frame.title, 'Velstrand');
  assert.equal(frame.brand, 'Velstrand\n岭帆 · 多店驾驶舱');
  assert.deepEqual(frame.menu, [
    '聚合驾驶舱', '店铺中心', '商品中心', '利润真相', 'PPC 广告', 'AI Listing 工厂', '监控雷达',
    '库存补货', '退货分析', 'FBA 赔付', '税务', '评价客服', 'MCP 接入', '设置',
  ]);
  assert.equal(frame.group, '系统');
  assert.equal(frame.foot, '凭据本地加密 · 数据不上云');
  assert.deepEqual(frame.sidebar, [220, 830]);
  assert.equal(frame.header, 64);
  assert.deepEqual(frame.windowButtons, ['最小化', '最大化', '关闭']);
  assert.deepEqual(frame.tourAnchors, [true, true, true, true]);
  assert.equal(frame.dateRange, '今日');
  assert.ok(frame.dragArea);

  // Collapsing leaves a 60 px column of icons.
  await click(app, '.vl-header-left > button');
  await until(app, `Math.round(document.querySelector('.vl-sidebar').getBoundingClientRect().width) === 60`, 'collapsed sidebar');
  assert.equal(await exec(app, `return !!document.querySelector('.vl-brand-text') || !!document.querySelector('.vl-sidebar-foot');`), false);
  // Icons keep 18 px; the group title "系统" shows no text.
  await settle(400);
  const collapsed = await exec(
    app,
    `const icons = [...document.querySelectorAll('.vl-sidebar .ant-menu-item .ant-menu-item-icon')];
     const r = (e) => e.getBoundingClientRect();
     const title = document.querySelector('.vl-sidebar .ant-menu-item-group-title');
     return {
       icons: icons.length,
       sizes: [...new Set(icons.map((e) => Math.round(r(e).width) + 'x' + Math.round(r(e).height)))],
       titleText: title ? title.innerText.trim() !== '' && r(title).height > 2 && parseFloat(getComputedStyle(title).fontSize) > 0 : false,
     };`,
  );
  assert.deepEqual(collapsed, { icons: 14, sizes: ['18x18'], titleText: false });
  await shoot(t, app, 'frame-collapsed');

  // The browser's own menu is cancelled outside text fields.
  const cancelled = await exec(
    app,
    `const fire = (el) => { const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true }); el.dispatchEvent(e); return e.defaultPrevented; };
     const input = document.querySelector('.vl-group-filter input') || document.createElement('input');
     if (!input.isConnected) document.body.appendChild(input);
     return [fire(document.querySelector('.vl-dash-title')), fire(input)];`,
  );
  assert.deepEqual(cancelled, [true, false]);
});

test('pages: routes select their menu entry, detail pages their list entry, /about none', async (t) => {
  const app = await startPages(t);
  const cases = [
    ['/', ['聚合驾驶舱']],
    ['/products', ['商品中心']],
    ['/products/B0ABCDEFGH', ['商品中心']],
    ['/settings', ['设置']],
    ['/mcp', ['MCP 接入']],
    ['/about', []],
  ];
  for (const [route, expected] of cases) {
    await goTo(app, route);
    await until(app, `location.hash === ${JSON.stringify('#' + route)}`);
    await settle(300);
    assert.deepEqual(await selectedMenu(app), expected, route);
  }
  // Clicking an entry navigates to its path.
  await click(app, '.vl-sidebar .ant-menu-item:nth-child(4)');
  await until(app, `location.hash === '#/profit'`, 'navigation to /profit');
  await until(app, `document.querySelector('.vl-sidebar .ant-menu-item-selected')?.innerText.trim() === '利润真相'`, 'selection');
});

const themeState = (app) =>
  exec(
    app,
    `return [document.documentElement.dataset.theme,
             document.querySelector('.vl-header-right button[aria-label="亮色主题"], .vl-header-right button[aria-label="暗色主题"], .vl-header-right button[aria-label="跟随系统"]').getAttribute('aria-label'),
             getComputedStyle(document.documentElement).getPropertyValue('--bg-primary').trim()];`,
  );

const toggleTheme = (app) =>
  click(app, '.vl-header-right button[aria-label="亮色主题"], .vl-header-right button[aria-label="暗色主题"], .vl-header-right button[aria-label="跟随系统"]');

test('pages: the theme cycles light → system → dark → light; system follows the desktop', async (t) => {
  const app = await startPages(t);
  const seen = [await themeState(app)];
  for (let i = 0; i < 3; i++) {
    await toggleTheme(app);
    await settle(200);
    seen.push(await themeState(app));
  }
  const desktop = (await exec(app, `return matchMedia('(prefers-color-scheme: dark)').matches;`)) ? 'dark' : 'light';
  assert.deepEqual(seen, [
    ['light', '亮色主题', '#fff'],
    [desktop, '跟随系统', desktop === 'dark' ? '#1a1a1c' : '#fff'],
    ['dark', '暗色主题', '#1a1a1c'],
    ['light', '亮色主题', '#fff'],
  ]);
  // The component library follows as well: its containers take the dark token.
  await toggleTheme(app);
  await toggleTheme(app);
  await until(app, `getComputedStyle(document.querySelector('.vl-stat-card')).backgroundColor === 'rgb(35, 35, 37)'`, 'dark cards');
});

test('pages: "system" resolves to dark on a dark desktop', async (t) => {
  const saved = process.env.GTK_THEME;
  process.env.GTK_THEME = 'Adwaita:dark';
  let app;
  try {
    app = await startPages(t);
  } finally {
    if (saved === undefined) delete process.env.GTK_THEME;
    else process.env.GTK_THEME = saved;
  }
  assert.equal(await exec(app, `return matchMedia('(prefers-color-scheme: dark)').matches;`), true);
  await toggleTheme(app);
  await until(app, `document.documentElement.dataset.theme === 'dark'`, 'system → dark');
  assert.deepEqual((await themeState(app)).slice(0, 2), ['dark', '跟随系统']);
});

const switcher = (app) =>
  exec(
    app,
    `const b = document.querySelector('.vl-store-button');
     return { label: b.querySelector('.vl-store-label').innerText, badge: b.querySelector('.vl-store-count')?.innerText ?? null };`,
  );

const switcherMenu = (app) =>
  exec(app, `return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].map((e) => e.innerText.trim());`);

test('pages: the store switcher lists displayName（countryCode）and reloads on vl:stores-changed', async (t) => {
  const app = await startPages(t);
  assert.deepEqual(await switcher(app), { label: '未接入店铺', badge: null });
  await click(app, '.vl-store-button');
  await until(app, `document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item-disabled')`, 'empty menu');
  assert.deepEqual(await switcherMenu(app), ['未接入店铺']);
  await click(app, '.vl-store-button');
  await settle(500);

  // Stores added behind the page's back appear only once the event is raised.
  await addStore(app, '美国主店', 'ATVPDKIKX0DER');
  const deId = await addStore(app, '德国店', 'A1PA6795UKMFR9');
  await settle(300);
  assert.deepEqual(await switcher(app), { label: '未接入店铺', badge: null });
  await exec(app, `window.dispatchEvent(new Event('vl:stores-changed'));`);
  await until(app, `document.querySelector('.vl-store-count')?.innerText === '2'`, 'two stores');
  assert.deepEqual(await switcher(app), { label: '全部店铺', badge: '2' });

  await click(app, '.vl-store-button');
  await until(app, `document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item').length === 3`, 'menu');
  assert.deepEqual(await switcherMenu(app), ['全部店铺', '美国主店（US）', '德国店（DE）']);
  await settle(500);
  await click(app, `.ant-dropdown-menu-item[data-menu-id$="${deId}"]`);
  await until(app, `document.querySelector('.vl-store-label').innerText === '德国店（DE）'`, 'store chosen');

  // Deleting the chosen store falls back to all stores.
  const r = await app.invoke('delete_store', { id: deId });
  assert.equal(r.ok, true);
  await exec(app, `window.dispatchEvent(new Event('vl:stores-changed'));`);
  await until(app, `document.querySelector('.vl-store-label').innerText === '全部店铺'`, 'fallback to 全部店铺');
  assert.deepEqual(await switcher(app), { label: '全部店铺', badge: '1' });
});

test('pages: the page takes over the frame drawn from the index page without moving any of its elements', async (t) => {
  // The index page as built holds the frame as React first renders it.
  const index = fs.readFileSync(path.resolve(path.dirname(process.env.VELSTRAND_APP), '../../ui-dist/index.html'), 'utf8');
  const frame = /<div id="root">([\s\S]*)<\/div>\s*<\/body>/.exec(index)?.[1] ?? '';
  assert.match(frame, /class="vl-sidebar"/, 'the index page holds the frame');
  const app = await startPages(t);
  // The prerendered frame laid out in the same window, under the live one.
  // The version pill's place is held in the frame until the program answers:
  // its box must be the live pill's; what is inside differs (a hidden stand-in).
  const boxes = await exec(
    app,
    `const copy = document.createElement('div');
     copy.style.cssText = 'position:fixed;inset:0;visibility:hidden;pointer-events:none';
     copy.innerHTML = arguments[0];
     document.body.appendChild(copy);
     const boxes = (root) =>
       [...root.querySelectorAll('.vl-sidebar, .vl-sidebar *, .vl-header, .vl-header *')]
         .filter((e) => !e.parentElement.closest('.version-pill-wrap'))
         .map((e) => {
           const r = e.getBoundingClientRect();
           const text = e.childElementCount ? '' : e.textContent.trim().slice(0, 20);
           return [e.tagName, e.getAttribute('class'), text, Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)].join(' ');
         });
     const live = boxes(document.getElementById('root'));
     const prerendered = boxes(copy);
     copy.remove();
     const pill = document.querySelector('#root .vl-header .titlebar-version-btn');
     return { live, prerendered, version: pill ? pill.textContent : null };`,
    frame,
  );
  assert.match(boxes.version ?? '', /^v\d+\.\d+\.\d+$/, 'the version is shown');
  assert.ok(boxes.live.length > 50, `the frame has its elements (${boxes.live.length})`);
  assert.deepEqual(boxes.prerendered, boxes.live);
});
