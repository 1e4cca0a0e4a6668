// First start: the welcome dialog, the guided tour and the store connection
// wizard, in the real program on a fresh data folder.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { urlRecorder } from '../lib/recorders.mjs';
import {
  click, clickText, exec, ok, popupSettled, reload, resizeWindow, setTheme, settle, shoot, startPages, toasts, typeInto, until,
  waitNoText, waitText, waitToast,
} from './pages-support.mjs';

const WELCOME = '欢迎使用 Velstrand 岭帆';

test('pages: the first start shows the welcome dialog; 稍后再说 remembers it', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { welcome: true, home });
  await waitText(app, WELCOME);
  assert.equal((await app.invoke('get_config', { key: 'onboarding_seen' })).ok, false);
  await shoot(t, app, 'welcome');

  await clickText(app, '稍后再说');
  await waitNoText(app, WELCOME);
  assert.equal(await ok(app, 'get_config', { key: 'onboarding_seen' }), '1');

  // Next start of the pages: no dialog.
  await reload(app);
  await waitText(app, '多店聚合驾驶舱');
  await settle(1500);
  assert.equal((await app.pageText()).includes(WELCOME), false);
});

/** The tour's highlighted hole and the anchor it should surround. */
const tourFocus = (app, anchor) =>
  exec(
    app,
    `const hole = document.querySelector('.ant-tour-mask mask rect.ant-tour-placeholder-animated');
     const a = ${anchor ? `document.querySelector('[data-tour="${anchor}"]').getBoundingClientRect()` : 'null'};
     const h = hole && { x: +hole.getAttribute('x'), y: +hole.getAttribute('y'), w: +hole.getAttribute('width'), h: +hole.getAttribute('height') };
     const c = document.querySelector('.ant-tour:not(.ant-tour-hidden)').getBoundingClientRect();
     return {
       title: document.querySelector('.ant-tour-title')?.innerText,
       hole: !!h && h.w > 0,
       surrounds: !!(h && a) && h.x <= a.left && h.y <= a.top && h.x + h.w >= a.right && h.y + h.h >= a.bottom,
       cardInside: c.width > 0 && c.left >= 0 && c.top >= 0 && c.right <= innerWidth && c.bottom <= innerHeight,
     };`,
  );

test('pages: demo data from the welcome dialog lead into the tour, which highlights its anchors', async (t) => {
  const app = await startPages(t, { welcome: true });
  await waitText(app, WELCOME);
  const route = await exec(app, `return location.hash;`);
  await clickText(app, '先载入演示数据体验');
  await waitToast(app, '已载入演示数据：3 店铺 · 9 商品，14 页均可探索');
  assert.equal(await ok(app, 'get_config', { key: 'onboarding_seen' }), '1');
  // The switcher heard vl:stores-changed, and so did the dashboard behind the tour.
  await until(app, `document.querySelector('.vl-store-count')?.innerText === '3'`, 'three demo stores in the switcher');
  await waitText(app, '跨 3 个店铺');
  assert.equal(await exec(app, `return location.hash;`), route);

  const steps = [
    ['30 秒认识界面', null],
    ['多店切换器', 'store-switcher'],
    ['14 个业务模块', 'sidebar'],
    ['全局日期范围', 'date-range'],
    ['随时找帮助', 'help'],
  ];
  for (const [i, [title, anchor]] of steps.entries()) {
    if (i > 0) await clickText(app, '下一步');
    await until(app, `document.querySelector('.ant-tour-title')?.innerText === ${JSON.stringify(title)}`, title);
    await settle(500);
    const focus = await tourFocus(app, anchor);
    if (anchor) assert.deepEqual(focus, { title, hole: true, surrounds: true, cardInside: true }, title);
    else assert.deepEqual([focus.hole, focus.cardInside], [false, true], 'the first step has no anchor');
  }
  await clickText(app, '结束导览');
  await until(app, `!document.querySelector('.ant-tour:not(.ant-tour-hidden)')`, 'the tour to close');

  // Loading again still succeeds and reports what the command returns.
  const again = await ok(app, 'seed_demo_data');
  assert.deepEqual([again.stores, again.products], [3, 9]);
});

test('pages: the wizard refuses blanks, shows command failures, saves a store and goes to /stores', async (t) => {
  const app = await startPages(t);
  await click(app, '[data-tour="help"] button');
  await settle(500);
  await clickText(app, '接入亚马逊店铺', { timeout: 5000 });
  await waitText(app, '接入前请确认');
  await settle(800);

  const nav = () =>
    exec(app, `return [...document.querySelectorAll('.vl-wizard-nav button')].map((b) => [b.innerText.replace(/\\s/g, ''), b.disabled]);`);
  assert.deepEqual(await nav(), [['上一步', true], ['下一步', false]]);
  for (let i = 0; i < 3; i++) {
    await clickText(app, '下一步');
    await settle(300);
  }
  assert.deepEqual(await nav(), [['上一步', false], ['保存并接入', false]]);

  // Marketplaces come from list_marketplaces; choosing one fills region and currency.
  const de = (await ok(app, 'list_marketplaces')).find((m) => m.countryCode === 'DE');
  await click(app, '.ant-modal .ant-select');
  await settle(500);
  await clickText(app, `DE · ${de.name}（EU/EUR）`);
  await until(app, `document.querySelector('input[placeholder="NA / EU / FE"]').value === 'EU'`, 'region filled');
  assert.equal(await exec(app, `return document.querySelector('input[placeholder="USD / EUR / JPY"]').value;`), 'EUR');

  // Blank fields are refused by the form before any command runs.
  await clickText(app, '保存并接入');
  await waitText(app, '请输入店铺名');
  await waitText(app, '请输入 refresh token');
  assert.deepEqual(await ok(app, 'list_stores'), []);

  // A name of blanks passes the form and is refused by the command.
  await typeInto(app, 'input[placeholder="如：美国主店"]', '   ');
  await typeInto(app, 'input[placeholder="amzn1.application-oa2-client.…"]', 'amzn1.application-oa2-client.e2e');
  await typeInto(app, 'input[placeholder="amzn1.oa2-cs.v1.…"]', 'secret-e2e');
  await typeInto(app, 'input[placeholder="Atzr|…"]', 'Atzr|e2e-token');
  await clickText(app, '保存并接入');
  await waitToast(app, '参数无效: 店铺名称不能为空');
  await shoot(t, app, 'wizard-failed-save');
  assert.equal(await exec(app, `return document.querySelector('input[placeholder="Atzr|…"]').value;`), 'Atzr|e2e-token');

  await exec(app, `const i = document.querySelector('input[placeholder="如：美国主店"]'); i.select();`);
  await typeInto(app, 'input[placeholder="如：美国主店"]', '德国旗舰店');
  await until(app, `document.querySelector('input[placeholder="如：美国主店"]').value.trim() === '德国旗舰店'`, 'name typed');
  await clickText(app, '保存并接入');
  await waitText(app, '店铺已接入！');
  await until(app, `location.hash === '#/stores'`, 'navigation to /stores');
  const stores = await ok(app, 'list_stores');
  assert.deepEqual(stores.map((s) => [s.displayName.trim(), s.countryCode, s.currency]), [['德国旗舰店', 'DE', 'EUR']]);
  // The switcher lists it without a reload.
  await until(app, `document.querySelector('.vl-store-count')?.innerText === '1'`, 'the switcher to list the store');
  await clickText(app, '开始使用');
  await waitNoText(app, '店铺已接入！');
});

test('pages: the wizard at 900 × 600 keeps its buttons in view, its chips show in the dark, a link that cannot open shows its URL', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home, { failing: true });
  const app = await startPages(t, { home, env: urls.env });
  await resizeWindow(app, 900, 600);
  await setTheme(app, 'dark');
  await click(app, '[data-tour="help"] button');
  await popupSettled(app);
  await clickText(app, '接入亚马逊店铺');
  await waitText(app, '接入前请确认');
  await settle(800);

  // The step buttons stay in the window at every step; the body scrolls instead.
  const buttons = () =>
    exec(
      app,
      `return [...document.querySelectorAll('.vl-wizard-nav button')].map((b) => {
         const r = b.getBoundingClientRect();
         const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
         return [b.innerText.replace(/\\s/g, ''), r.bottom <= innerHeight && r.top >= 0 && !!hit && b.contains(hit)];
       });`,
    );
  assert.deepEqual(await buttons(), [['上一步', true], ['下一步', true]]);
  await clickText(app, '下一步');
  await settle(400);
  // Code chips stand apart from the dark dialog.
  const chip = await exec(
    app,
    `const c = getComputedStyle(document.querySelector('.vl-wizard-body code'));
     const box = getComputedStyle(document.querySelector('.ant-modal-container'));
     return { chip: c.backgroundColor, dialog: box.backgroundColor, border: c.borderTopStyle };`,
  );
  assert.notEqual(chip.chip, chip.dialog);
  assert.equal(chip.border, 'solid');
  await shoot(t, app, 'wizard-chips-dark-900');
  for (let i = 0; i < 2; i++) {
    await clickText(app, '下一步');
    await settle(400);
  }
  assert.deepEqual(await buttons(), [['上一步', true], ['保存并接入', true]]);
  await shoot(t, app, 'wizard-form-dark-900');
  // Saving an empty form is still refused with the button in reach.
  await clickText(app, '保存并接入');
  await waitText(app, '请输入 refresh token');

  // The last step's link cannot open: its URL is in the toast, ready to copy.
  await clickText(app, '上一步');
  await settle(400);
  await clickText(app, '亚马逊官方：自授权获取 refresh token');
  const url = 'https://developer-docs.amazon.com/sp-api/docs/self-authorization';
  await waitToast(app, `无法打开链接，请手动复制到浏览器：${url}`);
  assert.equal(await exec(app, `const s = getComputedStyle(document.querySelector('.ant-message-notice .selectable')); return s.userSelect || s.webkitUserSelect;`), 'text');
  assert.deepEqual(await toasts(app), [`无法打开链接，请手动复制到浏览器：${url}`]);
  await shoot(t, app, 'wizard-link-failed');
});
