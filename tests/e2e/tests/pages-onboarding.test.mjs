// First start: the welcome dialog, the guided tour and the store connection
// wizard, in the real program on a fresh data folder.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import {
  click, clickText, exec, ok, reload, settle, shoot, startPages, typeInto, until, waitNoText, waitText, waitToast,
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
     return {
       title: document.querySelector('.ant-tour-title')?.innerText,
       hole: !!h && h.w > 0,
       surrounds: !!(h && a) && h.x <= a.left && h.y <= a.top && h.x + h.w >= a.right && h.y + h.h >= a.bottom,
     };`,
  );

test('pages: demo data from the welcome dialog lead into the tour, which highlights its anchors', async (t) => {
  const app = await startPages(t, { welcome: true });
  await waitText(app, WELCOME);
  await clickText(app, '先载入演示数据体验');
  await waitToast(app, '已载入演示数据：3 店铺 · 9 商品，14 页均可探索');
  assert.equal(await ok(app, 'get_config', { key: 'onboarding_seen' }), '1');
  // The switcher heard vl:stores-changed.
  await until(app, `document.querySelector('.vl-store-count')?.innerText === '3'`, 'three demo stores in the switcher');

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
    if (anchor) assert.deepEqual(focus, { title, hole: true, surrounds: true }, title);
    else assert.equal(focus.hole, false, 'the first step has no anchor');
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
