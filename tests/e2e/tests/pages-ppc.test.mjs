// The advertising page in the real program: totals, suggestions by search-term
// text, the view filter, ACOS colours, the store filter, the row menu with its
// storefront search, a failing load and the viewer role. Leaves screenshots
// of the page in both themes at both window sizes under artifacts/.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import {
  addStore,
  breakTable,
  chooseOption,
  click,
  clickMenuItem,
  clickText,
  exec,
  goTo,
  ok,
  okVlcall,
  reload,
  rightClick,
  settle,
  shootSizes,
  startPages,
  until,
  waitText,
  waitToast,
} from './pages-support.mjs';

const ppc = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     const rows = [...document.querySelectorAll('.vl-ppc-table-card .ant-table-tbody tr[data-row-key]')];
     return {
       cards: [...document.querySelectorAll('.vl-figure-value')].map(text),
       alert: text(document.querySelector('.vl-ppc-alert .ant-alert-title')),
       planDisabled: document.querySelector('.vl-ppc-alert button').disabled,
       rows: rows.map((r) => [...r.cells].map(text)),
       acosColours: rows.map((r) => r.cells[6].querySelector('span').style.color),
       tagColours: rows.map((r) => { const t = r.cells[7].querySelector('.ant-tag'); return t ? [...t.classList].find((c) => /^ant-tag-(success|error|warning)$/.test(c)) || 'default' : null; }),
       empty: text(document.querySelector('.vl-ppc-table-card .ant-table-placeholder')),
       total: text(document.querySelector('.vl-ppc-table-card .ant-pagination-total-text')),
       store: text(document.querySelector('.vl-store-filter')),
     };`,
  );

const loaded = (app) => until(app, `!document.querySelector('.vl-ppc-table-card .ant-spin-spinning')`, 'the table loaded');

const pickStore = (app, label) => chooseOption(app, '.vl-store-filter', label);

test('pages: advertising on an empty database', async (t) => {
  const app = await startPages(t);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/ppc');
  await waitText(app, 'PPC 广告驾驶舱');
  await loaded(app);
  const d = await ppc(app);
  assert.deepEqual(d.cards, ['$0', '$0', '0.0%', '0']);
  assert.equal(d.alert, 'AI 优化建议：发现 0 个出单词可收割为精准、0 个高花费零转化词建议否定。 写操作将生成变更计划，经审批后执行（可回滚）。');
  assert.equal(d.planDisabled, true);
  assert.equal(d.empty, '暂无搜索词数据，需接入 Amazon Ads API 同步（待 T44）');
  assert.equal(d.store, '全部店铺');
  assert.equal((await rec.last('list_ad_search_terms')).text, '{"cmd":"list_ad_search_terms","args":{}}');
  assert.equal((await rec.last('ppc_suggestions')).text, '{"cmd":"ppc_suggestions","args":{"acosTarget":0.2}}');
  assert.equal((await rec.calls('list_stores')).length, 1);
  assert.match(await app.pageText(), /跨店广告管理 · 自动收割出单搜索词、清理无效词、按 ACOS 目标调价/);
  await shootSizes(t, app, 'empty');
});

test('pages: advertising over the demo stores: totals, suggestions, views, store filter and search links', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await startPages(t, { home, env: urls.env });
  await ok(app, 'seed_demo_data');
  await reload(app);
  const stores = await ok(app, 'list_stores');
  const rec = await CallRecorder.install(app);
  await goTo(app, '/ppc');
  await until(app, `document.querySelectorAll('.vl-ppc-table-card tr[data-row-key]').length === 9`, 'nine rows');
  await loaded(app);

  let d = await ppc(app);
  assert.deepEqual(d.cards, ['$354', '$1,314', '26.9%', '9']);
  assert.equal(d.alert, 'AI 优化建议：发现 3 个出单词可收割为精准、3 个高花费零转化词建议否定。 写操作将生成变更计划，经审批后执行（可回滚）。');
  assert.equal(d.planDisabled, false);
  assert.equal(d.total, '共 9 个搜索词');
  // Highest spend first; each demo term once per store.
  const byTerm = {
    'thermos flask premium': ['3,100', '120', '$62', '4', '52.5%', '降价'],
    'insulated water bottle': ['5,200', '210', '$42', '13', '13.1%', '收割→精准'],
    'cheap plastic cup': ['1,800', '70', '$14', '0', '∞', '否定'],
  };
  assert.deepEqual(
    d.rows.map((r) => r[0]),
    [...Array(3).fill('thermos flask premium'), ...Array(3).fill('insulated water bottle'), ...Array(3).fill('cheap plastic cup')],
  );
  for (const r of d.rows) assert.deepEqual(r.slice(1), ['演示广告活动', ...byTerm[r[0]]]);
  assert.deepEqual(d.acosColours, [...Array(3).fill('var(--danger)'), ...Array(3).fill('var(--success)'), ...Array(3).fill('var(--danger)')]);
  assert.deepEqual(d.tagColours, [...Array(3).fill('ant-tag-warning'), ...Array(3).fill('ant-tag-success'), ...Array(3).fill('ant-tag-error')]);
  assert.equal((await rec.last('list_ad_search_terms')).text, '{"cmd":"list_ad_search_terms","args":{}}');
  assert.equal((await rec.last('ppc_suggestions')).text, '{"cmd":"ppc_suggestions","args":{"acosTarget":0.2}}');
  await shootSizes(t, app, 'seeded');

  // Views work on the loaded lists without calling anything.
  await rec.clear();
  for (const [view, term] of [
    ['可收割', 'insulated water bottle'],
    ['建议否定', 'cheap plastic cup'],
  ]) {
    await clickText(app, view);
    await until(app, `document.querySelectorAll('.vl-ppc-table-card tr[data-row-key]').length === 3`, `three rows under ${view}`);
    d = await ppc(app);
    assert.deepEqual(d.rows.map((r) => r[0]), [term, term, term], view);
    assert.equal(d.total, '共 3 个搜索词');
  }
  await clickText(app, '全部');
  await until(app, `document.querySelectorAll('.vl-ppc-table-card tr[data-row-key]').length === 9`, 'all rows again');

  // The plan button only announces the flow.
  await click(app, '.vl-ppc-alert button');
  await waitToast(app, '将为选中建议生成变更计划，走审批范式（T36 后续接线）');
  assert.deepEqual(await rec.all(), []);

  // One store: both calls carry its id, the cards follow.
  const [first] = stores;
  await pickStore(app, `${first.displayName}（${first.countryCode}）`);
  await until(app, `document.querySelectorAll('.vl-ppc-table-card tr[data-row-key]').length === 3`, 'the rows of one store');
  await loaded(app);
  assert.equal((await rec.last('list_ad_search_terms')).text, JSON.stringify({ cmd: 'list_ad_search_terms', args: { storeId: first.id } }));
  assert.equal((await rec.last('ppc_suggestions')).text, JSON.stringify({ cmd: 'ppc_suggestions', args: { storeId: first.id, acosTarget: 0.2 } }));
  d = await ppc(app);
  assert.deepEqual(d.cards, ['$118', '$438', '26.9%', '3']);
  await pickStore(app, '全部店铺');
  await until(app, `document.querySelectorAll('.vl-ppc-table-card tr[data-row-key]').length === 9`, 'all stores again');
  assert.equal((await rec.last('ppc_suggestions')).text, '{"cmd":"ppc_suggestions","args":{"acosTarget":0.2}}');

  // The row menu: copy items and a search on the row store's storefront.
  const de = stores.find((s) => s.countryCode === 'DE');
  await okVlcall(home, 'upsert_ad_search_term', {
    input: { storeId: de.id, searchTerm: 'water bottle & cup', spend: 100, sales: 50, orders: 1 },
  });
  await pickStore(app, `${de.displayName}（DE）`);
  await until(app, `document.querySelector('.vl-ppc-table-card tr[data-row-key]')?.innerText.startsWith('water bottle & cup')`, 'the new term first');
  await rightClick(app, '.vl-ppc-table-card tr[data-row-key]');
  await until(app, `document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu')`, 'the row menu');
  const items = await exec(
    app,
    `return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu > li')].map((li) => li.classList.contains('ant-dropdown-menu-item-divider') ? '|' : li.innerText.trim());`,
  );
  assert.deepEqual(items, ['复制搜索词', '|', '在亚马逊搜索该词']);
  await clickMenuItem(app, '在亚马逊搜索该词');
  assert.deepEqual(await urls.waitFor(1), ['https://www.amazon.de/s?k=water%20bottle%20%26%20cup']);

  // A demo row has a campaign to copy.
  await rightClick(app, `(//div[contains(@class, 'vl-ppc-table-card')]//tr[@data-row-key])[2]`, { xpath: true });
  await waitText(app, '复制广告活动');
  await clickMenuItem(app, '复制广告活动');
  await until(app, `[...document.querySelectorAll('.ant-message-notice')].some((e) => /^(已复制广告活动|复制失败)$/.test(e.innerText.trim()))`, 'the copy toast');
});

test('pages: advertising ACOS colours, a missing ACOS, a failing load and the viewer role', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home, { failing: true });
  const app = await startPages(t, { home, env: urls.env });
  await ok(app, 'set_current_role', { role: 'viewer' });
  const storeId = await addStore(app, '测试店', 'ATVPDKIKX0DER');
  const term = (searchTerm, spend, sales, orders, campaign) =>
    okVlcall(home, 'upsert_ad_search_term', { input: { storeId, searchTerm, spend, sales, orders, campaign } });
  await term('acos twenty', 20, 100, 1);
  await term('acos twenty one', 21, 100, 1);
  await term('acos twenty six', 26, 100, 1);
  await term('no orders', 6, 0, 0);
  await term('nothing spent', 0, 0, 0);
  await reload(app);
  await goTo(app, '/ppc');
  await until(app, `document.querySelectorAll('.vl-ppc-table-card tr[data-row-key]').length === 5`, 'five rows');
  await loaded(app);
  let d = await ppc(app);
  assert.deepEqual(
    d.rows.map((r) => [r[0], r[1], r[6], r[7]]),
    [
      ['acos twenty six', '—', '26.0%', '—'],
      ['acos twenty one', '—', '21.0%', '—'],
      ['acos twenty', '—', '20.0%', '—'],
      ['no orders', '—', '∞', '否定'],
      ['nothing spent', '—', '—', '—'],
    ],
  );
  assert.deepEqual(d.acosColours, ['var(--danger)', 'var(--warning)', 'var(--success)', 'var(--danger)', '']);
  assert.deepEqual(d.cards, ['$73', '$300', '24.3%', '1']);
  // The viewer sees every control: nothing on this page is gated.
  assert.equal(d.planDisabled, false);
  assert.equal(await exec(app, `return document.querySelectorAll('.vl-ppc [style*="opacity: 0.45"]').length;`), 0);

  // A browser that cannot be started gives the warning.
  await rightClick(app, '.vl-ppc-table-card tr[data-row-key]');
  await clickMenuItem(app, '在亚马逊搜索该词');
  await waitToast(app, '无法打开链接');

  // A failing load keeps the previous lists.
  const restore = await breakTable(home, 'ad_search_term');
  const failure = await app.invoke('list_ad_search_terms', {});
  assert.equal(failure.ok, false);
  await pickStore(app, '测试店（US）');
  await waitToast(app, failure.error.message);
  assert.match(failure.error.message, /^数据库错误: /);
  await loaded(app);
  assert.equal((await exec(app, `return document.querySelectorAll('.ant-message-notice-error').length;`)), 1);
  d = await ppc(app);
  assert.equal(d.rows.length, 5);
  assert.deepEqual(d.cards, ['$73', '$300', '24.3%', '1']);
  await restore();
  await pickStore(app, '全部店铺');
  await loaded(app);
  await settle(300);
  assert.equal((await ppc(app)).rows.length, 5);
});
