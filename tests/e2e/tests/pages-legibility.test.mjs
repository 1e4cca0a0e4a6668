// Legibility in both themes, computed from the colours the window draws
// (WCAG 2.2: 4.5 : 1 for text, 3 : 1 for focus rings): one focus ring for
// every control reached by Tab, empty-state and secondary texts, the selected sidebar
// entry, tags at the component font size, boxes that stay apart from their
// card in the dark; and the theme button's tip, which must close when the
// pointer leaves after a click (real pointer moves through xdotool).
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CONTRAST } from '../lib/contrast.mjs';
import { geometry, sh, sleep, waitFor } from '../lib/x11.mjs';
import {
  click, clickText, exec, ok, openPage, resizeWindow, setTheme, settle, shoot, startPages, until, waitText,
} from './pages-support.mjs';

const THEMES = ['light', 'dark'];
const TAB = '\uE004';

async function press(app, key) {
  await app.session('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
  });
}

/** The focused control's ring: the first of it and its boxes that draws an outline, and its contrast. */
const focusRing = (app) =>
  exec(
    app,
    `${CONTRAST}
     const e = document.activeElement;
     if (!e || e === document.body || e === document.documentElement) return null;
     const hosts = [e, e.closest('.ant-select, .ant-picker, .ant-input-affix-wrapper, .ant-input-number, .ant-radio-button-wrapper, .ant-segmented-item'),
       e.closest('.ant-checkbox, .ant-radio')?.querySelector('.ant-checkbox-inner, .ant-radio-inner')].filter(Boolean);
     const host = hosts.find((h) => { const s = getComputedStyle(h); return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0; });
     const name = (e.getAttribute('aria-label') || e.innerText || e.getAttribute('placeholder') || e.className.toString()).trim().split('\\n')[0].slice(0, 30);
     if (!host) return { name, ring: null };
     const s = getComputedStyle(host);
     const colour = vlParse(s.outlineColor);
     // Outside the control the ring lies on the surface around it.
     const under = parseFloat(s.outlineOffset) >= 0 ? vlBackdrop(host.parentElement) : vlBackdrop(host);
     return { name, ring: vlHex(colour), width: s.outlineWidth, ratio: vlRatio(vlOver(colour, under), under), on: vlHex(under) };`,
  );

/** Tabs through the page (and an open dialog), measuring every stop's ring. */
async function ringsByTab(app, stops) {
  await exec(app, `document.activeElement?.blur(); window.scrollTo(0, 0);`);
  const seen = [];
  for (let i = 0; i < stops; i++) {
    await press(app, TAB);
    await settle(120);
    // Controls ease their outline in: measure once it holds still.
    let f = await focusRing(app);
    for (let k = 0; k < 8; k++) {
      await settle(120);
      const again = await focusRing(app);
      const same = JSON.stringify(again) === JSON.stringify(f);
      f = again;
      if (same) break;
    }
    if (f) seen.push(f);
  }
  return seen;
}

test('focus: every control reached by Tab shows the same 2 px ring at 3 : 1 or more, in both themes', async (t) => {
  const app = await startPages(t);
  await ok(app, 'seed_demo_data');
  await resizeWindow(app, 1330, 830);
  const rings = new Map();
  for (const theme of THEMES) {
    await setTheme(app, theme);
    const seen = [];
    for (const [route, subtitle, stops] of [
      ['/stores', '管理所有授权店铺', 45],
      ['/settings', '通用', 25],
      ['/customer', '跨店差评告警', 40],
    ]) {
      await openPage(app, route, subtitle);
      seen.push(...(await ringsByTab(app, stops)).map((f) => ({ ...f, where: route })));
    }
    // A dialog: its field, its buttons and its close icon.
    await openPage(app, '/stores', '管理所有授权店铺');
    await clickText(app, '新建分组');
    await waitText(app, '分组名');
    await settle(500);
    seen.push(...(await ringsByTab(app, 5)).map((f) => ({ ...f, where: 'dialog' })));
    await shoot(t, app, `focus-dialog-${theme}`).catch(() => undefined);
    await exec(app, `document.querySelector('.ant-modal-close')?.click();`);
    await settle(400);

    const missing = seen.filter((f) => !f.ring).map((f) => `${f.where} ${f.name}`);
    assert.deepEqual(missing, [], `${theme}: focus without a ring`);
    const weak = seen.filter((f) => f.ratio < 3).map((f) => `${f.where} ${f.name} ${f.ring} on ${f.on}: ${f.ratio}`);
    assert.deepEqual(weak, [], `${theme}: rings under 3 : 1`);
    assert.deepEqual([...new Set(seen.map((f) => `${f.ring} ${f.width}`))], [`${theme === 'light' ? '#2563eb' : '#5090f0'} 2px`], `${theme}: one ring`);
    assert.ok(seen.length >= 60 && new Set(seen.map((f) => f.where)).size === 4, `${theme}: ${seen.length} stops`);
    rings.set(theme, seen.length);
  }
}, { timeout: 300000 });

/** Contrast of the quiet texts and tags the issue named, as drawn. */
const legibility = (app) =>
  exec(
    app,
    `${CONTRAST}
     const visible = (e) => e.offsetParent !== null && e.getBoundingClientRect().width > 0;
     const texts = (sel) => [...document.querySelectorAll(sel)].filter(visible).map((e) => ({ text: e.innerText.trim().slice(0, 20), ratio: vlTextRatio(e) }));
     return {
       empty: texts('.ant-empty-description, .ant-table-placeholder .ant-table-cell, .ant-list-empty-text').filter((x) => x.text),
       selected: texts('.vl-sidebar .ant-menu-item-selected .ant-menu-title-content'),
       // Secondary texts: page subtitles and the labels of figure cards.
       secondary: texts('.vl-page-subtitle, .vl-figure-card .vl-figure-label'),
       tags: [...document.querySelectorAll('.vl-content .ant-table .ant-tag, .vl-content .vl-listing-draft .ant-tag')].filter(visible)
         .map((e) => ({ text: e.innerText.trim(), size: getComputedStyle(e).fontSize, ratio: vlTextRatio(e) })),
     };`,
  );

test('legibility: empty states, secondary texts, the selected sidebar entry and table tags reach 4.5 : 1; tags at 13 px', async (t) => {
  const app = await startPages(t);
  const found = { empty: new Set(), selected: 0, secondary: 0, tags: new Set() };
  const failures = [];
  const check = (r, where) => {
    for (const x of r.empty) {
      found.empty.add(x.text);
      if (x.ratio < 4.5) failures.push(`${where} empty "${x.text}" ${x.ratio}`);
    }
    for (const x of r.secondary) {
      found.secondary++;
      if (x.ratio < 4.5) failures.push(`${where} secondary text "${x.text}" ${x.ratio}`);
    }
    for (const x of r.selected) {
      found.selected++;
      if (x.ratio < 4.5) failures.push(`${where} selected entry "${x.text}" ${x.ratio}`);
    }
    for (const x of r.tags) {
      found.tags.add(x.text);
      if (x.ratio < 4.5) failures.push(`${where} tag "${x.text}" ${x.ratio}`);
      if (x.size !== '13px') failures.push(`${where} tag "${x.text}" at ${x.size}`);
    }
  };
  const empties = [
    ['/stores', '管理所有授权店铺'],
    ['/profit', '单 SKU 真实利润 = 售价'],
    ['/customer', '跨店差评告警'],
  ];
  const withData = [
    ['/', '个站点聚合'],
    ['/stores', '管理所有授权店铺'],
    ['/products', '所有 ASIN/SKU 商品主数据'],
    ['/inventory', '需求预测 + 备货周期'],
    ['/returns', '按 ASIN / 原因 / 站点'],
    ['/reimbursement', '自动发现丢失/损坏/费用差异'],
    ['/tax', '跨境多站点 VAT/GST/IOSS'],
    ['/customer', '跨店差评告警'],
    ['/listing', '输入产品信息 / 竞品 ASIN'],
  ];
  for (const theme of THEMES) {
    await setTheme(app, theme);
    for (const [route, subtitle] of empties) {
      await openPage(app, route, subtitle);
      check(await legibility(app), `${theme} empty ${route}`);
    }
  }
  await ok(app, 'seed_demo_data');
  const stores = await ok(app, 'list_stores', {});
  // Drafts in every state but one, so the listing page shows its tags.
  for (const [i, title] of ['', 'Bottle title'].entries())
    await ok(app, 'save_listing_draft', { input: { storeId: stores[0].id, productName: `保温杯 ${i}`, targetLocale: 'en-US', ...(title ? { genTitle: title } : {}) } });
  for (const theme of THEMES) {
    await setTheme(app, theme);
    for (const [route, subtitle] of withData) {
      await openPage(app, route, subtitle);
      check(await legibility(app), `${theme} ${route}`);
      await shoot(t, app, `legible${route.replace(/\//g, '-')}-${theme}`);
    }
  }
  assert.deepEqual(failures, []);
  // The checks measured what the issue named.
  for (const text of ['暂无利润数据，需先接入店铺并同步结算/订单（SP-API，待 T44）'.slice(0, 20)])
    assert.ok([...found.empty].some((x) => text.startsWith(x.slice(0, 6))), JSON.stringify([...found.empty]));
  assert.ok(found.selected >= 2 * (empties.length + withData.length) - 1, `${found.selected} selected entries`);
  assert.ok(found.secondary >= 2 * (empties.length + withData.length), `${found.secondary} secondary texts`);
  for (const tag of ['已授权', '在售', '待处理', '草稿', '待确认']) assert.ok(found.tags.has(tag), `tag ${tag}: ${[...found.tags]}`);
}, { timeout: 300000 });

test('dark theme: the compliance box, draft rows and other set-apart boxes stand apart from their card', async (t) => {
  const app = await startPages(t);
  await ok(app, 'seed_demo_data');
  const stores = await ok(app, 'list_stores', {});
  await ok(app, 'save_listing_draft', { input: { storeId: stores[0].id, productName: '保温杯', targetLocale: 'en-US', genTitle: 'Bottle' } });
  const apart = (selector) =>
    exec(
      app,
      `${CONTRAST}
       return [...document.querySelectorAll(${JSON.stringify(selector)})].filter((e) => e.offsetParent !== null).map((e) => {
         const s = getComputedStyle(e);
         const around = vlBackdrop(e.parentElement);
         const own = vlBackdrop(e);
         const border = parseFloat(s.borderTopWidth) > 0 ? vlRatio(vlOver(vlParse(s.borderTopColor), around), around) : 1;
         return { step: vlRatio(own, around), border };
       });`,
    );
  for (const theme of ['dark']) {
    await setTheme(app, theme);
    await openPage(app, '/listing', '输入产品信息 / 竞品 ASIN');
    const boxes = [...(await apart('.vl-listing-compliance')), ...(await apart('.vl-listing-draft'))];
    assert.ok(boxes.length >= 2, `${theme}: ${boxes.length} boxes`);
    for (const b of boxes) assert.ok(b.step >= 1.1 || b.border >= 1.25, `${theme}: a box merges with its card ${JSON.stringify(b)}`);
    await shoot(t, app, `boxes-listing-${theme}`);
    await openPage(app, '/customer', '跨店差评告警');
    await clickText(app, '买家消息');
    await settle(300);
    await clickText(app, '回复');
    await waitText(app, '回复内容');
    await settle(500);
    const reply = await apart('.vl-customer-reply-message');
    assert.equal(reply.length, 1);
    assert.ok(reply[0].step >= 1.1 || reply[0].border >= 1.25, `${theme}: the message box merges with its dialog ${JSON.stringify(reply[0])}`);
    await shoot(t, app, `boxes-reply-${theme}`);
    await exec(app, `document.querySelector('.ant-modal-close')?.click();`);
    await settle(400);
  }
}, { timeout: 180000 });

/** The tip of a header button is on screen (drawn, not fading out). */
const tipShown = (app, text) =>
  exec(
    app,
    `return [...document.querySelectorAll('.ant-tooltip')].some((e) => !/-hidden\\b/.test(e.className) && e.innerText.trim() === ${JSON.stringify(text)}
       && e.getBoundingClientRect().width > 0 && !/-leave\\b/.test(e.className));`,
  );

test('theme button: after a click its tip closes when the pointer leaves, as the settings tip does (real pointer)', async (t) => {
  const app = await startPages(t);
  await resizeWindow(app, 1330, 830);
  const win = await app.mainWindow();
  const centre = async (selector) => {
    const [x, y] = await exec(app, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
    const g = await geometry(win);
    return [String(g.x + x), String(g.y + y)];
  };
  const away = async () => {
    const [x, y] = await centre('.vl-content');
    await sh('xdotool', ['mousemove', x, y]);
  };
  await away();
  for (const [selector, tipAfter] of [
    ['.vl-header-right button[aria-label="设置"]', null],
    ['.vl-theme-toggle', '跟随系统'],
    ['.vl-theme-toggle', '暗色主题'],
    ['.vl-theme-toggle', '亮色主题'],
  ]) {
    const label = await exec(app, `return document.querySelector(${JSON.stringify(selector)}).getAttribute('aria-label');`);
    const [x, y] = await centre(selector);
    await sh('xdotool', ['mousemove', x, y]);
    await waitFor(() => tipShown(app, label), { what: `the tip "${label}"` });
    let shown = label;
    if (tipAfter) {
      await sh('xdotool', ['click', '1']);
      await until(app, `document.querySelector('.vl-theme-toggle').getAttribute('aria-label') === ${JSON.stringify(tipAfter)}`, tipAfter);
      await sleep(300);
      shown = tipAfter;
    }
    // One quick move away: the pointer passes no element of the header on its way.
    await away();
    await waitFor(async () => !(await tipShown(app, shown)), { timeout: 3000, what: `the tip "${shown}" to close after the pointer left` });
  }
}, { timeout: 120000 });
