// The stores page in the real program: empty database and demo data, group
// filter and search, the row menu and both delete paths, the three dialogs
// (values kept across 取消), the authorisation links through the opener and
// the connection wizard. Screenshots in both themes at both window sizes.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import { breakTable, click, clickText, exec, goTo, ok, okVlcall, popupSettled, rightClick, settle, shoot, shootSizes, sql, startPages, typeInto, until, waitNoText, waitText, waitToast } from './pages-support.mjs';

const norm = `const t = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;`;

const page = (app) =>
  exec(
    app,
    `${norm}
     return {
       cards: [...document.querySelectorAll('.vl-stores-stat')].map(t),
       rows: [...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')].map((r) => [...r.cells].map(t)),
       ids: [...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')].map((r) => r.dataset.rowKey),
       empty: t(document.querySelector('.ant-table-placeholder')),
     };`,
  );

/** Clicks an item of the open row menu. */
const menuItem = (app, label) =>
  click(app, `//li[contains(@class, 'ant-dropdown-menu-item')][normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true });

const rowCount = (app, n) =>
  until(app, `document.querySelectorAll('.ant-table-tbody tr[data-row-key]').length === ${n} && !document.querySelector('.ant-spin-spinning')`, `${n} store rows`);

/** Counts vl:stores-changed from now on. */
const countStoreEvents = (app) =>
  exec(app, `window.__vlChanged = 0; window.addEventListener('vl:stores-changed', () => window.__vlChanged++);`);
const storeEvents = (app) => exec(app, 'return window.__vlChanged;');

/** Opens an antd select and picks the option with that label. */
async function choose(app, selectSelector, label) {
  await click(app, selectSelector);
  await popupSettled(app);
  await click(app, `.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option[title=${JSON.stringify(label)}] .ant-select-item-option-content`);
  await settle(200);
}

/** The row menu of a row, opened by a real right click. */
async function rowMenu(app, id) {
  await rightClick(app, `tr[data-row-key="${id}"] td:nth-child(2)`);
  await until(app, `document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')`, 'the row menu');
  await settle(400); // the menu fades in
}

/** Confirms the row's pop-up once it has finished fading in. */
async function confirmPopup(app) {
  await until(
    app,
    `(() => { const open = [...document.querySelectorAll('.ant-popover')].filter((e) => !/-hidden\\b/.test(e.className));
              return open.length === 1 && !/-(enter|appear|leave)\\b/.test(open[0].className); })()`,
    'the confirmation at rest',
  );
  await click(app, '.ant-popover:not(.ant-popover-hidden) .ant-popconfirm-buttons .ant-btn-primary');
}

const STORES = '/stores';

/** Waits until no dialog covers the page (closing ones fade out first). */
const noDialog = (app) =>
  until(app, `![...document.querySelectorAll('.ant-modal-wrap')].some((w) => getComputedStyle(w).display !== 'none')`, 'the dialog to close');

async function openStores(app) {
  await goTo(app, STORES);
  await waitText(app, '店铺中心');
  await until(app, `document.querySelector('.vl-stores') && !document.querySelector('.ant-spin-spinning')`, 'the stores page');
  await settle(300);
}

/** Light and dark, at the smallest window and at the usual one. */
test('pages: stores on an empty database, demo data, both delete paths, and the demo button again', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await openStores(app);
  let p = await page(app);
  assert.deepEqual(p.cards, ['已接入店铺 0', '覆盖站点 0—', '店铺分组 0', '授权异常 0']);
  assert.equal(
    p.empty,
    '暂无授权店铺。接入真实店铺需亚马逊 SP-API 凭据； 想先体验？一键载入演示数据（3 店铺 + 商品 / 利润 / 库存 / 客服样例） 载入演示数据 添加真实店铺',
  );
  await shootSizes(t, app, 'stores-empty');

  await countStoreEvents(app);
  await clickText(app, '载入演示数据');
  await waitToast(app, '已载入演示数据：3 店铺 · 9 商品');
  await rowCount(app, 3);
  const stores = await ok(app, 'list_stores');
  const groups = await ok(app, 'list_store_groups');
  p = await page(app);
  assert.deepEqual(p.cards, ['已接入店铺 3', '覆盖站点 3US/DE/JP', `店铺分组 ${groups.length}`, '授权异常 0']);
  assert.deepEqual(p.ids, stores.map((s) => s.id));
  assert.deepEqual(p.rows[0], [
    stores[0].displayName,
    `US · ${stores[0].marketplaceName} (${stores[0].region})`,
    stores[0].groupName ?? '—',
    '已授权',
    '—',
    '编辑 删除',
  ]);
  assert.equal(await storeEvents(app), 1);
  await until(app, `document.querySelector('.vl-store-count')?.innerText === '3'`, 'the header switcher to reload');
  await shootSizes(t, app, 'stores-seeded');

  // Delete from the row's link, behind its pop-up confirmation.
  const [a, b, c] = stores;
  await click(app, `tr[data-row-key="${a.id}"] .ant-btn-dangerous`);
  await waitText(app, '确认删除该店铺？');
  await waitText(app, '软删除，数据可恢复；同时应清理其凭据与缓存。');
  await confirmPopup(app);
  await waitToast(app, '已删除店铺');
  await rowCount(app, 2);
  assert.equal(await storeEvents(app), 2);
  await until(app, `document.querySelector('.vl-store-count')?.innerText === '2'`, 'the switcher to drop the store');

  // Delete from the row menu, behind the confirmation dialog.
  await rowMenu(app, b.id);
  assert.deepEqual(
    await exec(app, `${norm} return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].map(t);`),
    ['编辑店铺', '复制店铺名', '复制卖家名', '删除店铺'],
  );
  await menuItem(app, '删除店铺');
  await waitText(app, `确认删除店铺「${b.displayName}」？`);
  assert.equal(await exec(app, `return document.querySelector('.ant-modal-confirm-content').innerText.trim();`), '软删除，数据可恢复；同时应清理其凭据与缓存。');
  await shoot(t, app, 'stores-delete-confirm');
  await click(app, '.ant-modal-confirm .ant-modal-confirm-btns .ant-btn-dangerous');
  await waitToast(app, '已删除店铺');
  await rowCount(app, 1);
  assert.equal(await storeEvents(app), 3);

  // A store deleted beside the page: the command's NOT_FOUND text, nothing raised.
  await okVlcall(home, 'delete_store', { id: c.id });
  await noDialog(app);
  await click(app, `tr[data-row-key="${c.id}"] .ant-btn-dangerous`);
  await confirmPopup(app);
  await waitToast(app, `未找到: 店铺 '${c.id}' 不存在`);
  assert.equal(await storeEvents(app), 3);

  // Every demo store gone: the button answers the recorded counts and inserts nothing.
  await goTo(app, '/');
  await openStores(app);
  await until(app, `document.querySelector('.ant-table-placeholder')`, 'the empty state');
  await clickText(app, '载入演示数据');
  await waitToast(app, '已载入演示数据：3 店铺 · 9 商品');
  assert.deepEqual(await ok(app, 'list_stores'), []);
  assert.equal(Number(await sql(home, 'SELECT count(*) FROM store WHERE deleted_at IS NULL;')), 0);
});

test('pages: stores group filter, search, unknown status, edit and new group', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await okVlcall(home, 'seed_demo_data');
  const g1 = await okVlcall(home, 'create_store_group', { input: { name: '北美一组' } });
  const acme = await okVlcall(home, 'add_store_authorization', {
    input: { displayName: 'Acme Outdoor US', region: 'NA', marketplaceId: 'ATVPDKIKX0DER', currency: 'USD', lwaClientId: 'c', lwaClientSecret: 's', refreshToken: 'r' },
  });
  // Seller "ACME Trading", store renamed: the search must find it by its seller.
  const trading = await okVlcall(home, 'add_store_authorization', {
    input: { displayName: 'ACME Trading', region: 'EU', marketplaceId: 'A1PA6795UKMFR9', currency: 'EUR', lwaClientId: 'c', lwaClientSecret: 's', refreshToken: 'r' },
  });
  const tradingStore = (await okVlcall(home, 'list_stores')).find((s) => s.id === trading);
  await okVlcall(home, 'update_store', {
    id: trading,
    input: { sellerId: tradingStore.sellerId, marketplaceId: tradingStore.marketplaceId, displayName: '德国二店', currency: 'EUR', groupId: g1, sortOrder: 7 },
  });
  await sql(home, `UPDATE store SET status = 'suspended' WHERE id = '${acme}';`);

  const rec = await CallRecorder.install(app);
  await openStores(app);
  await countStoreEvents(app);
  await rowCount(app, 5);
  assert.equal((await rec.last('list_stores')).text, '{"cmd":"list_stores","args":{}}');
  let p = await page(app);
  const cards = p.cards;
  assert.deepEqual(cards, ['已接入店铺 5', '覆盖站点 3US/DE/JP', '店铺分组 1', '授权异常 1']);
  const acmeRow = p.rows[p.ids.indexOf(acme)];
  assert.equal(acmeRow[3], 'suspended');
  assert.equal(
    await exec(app, `return document.querySelector('tr[data-row-key="${acme}"]').cells[3].querySelector('.ant-tag').className.includes('ant-tag-default') || !/ant-tag-(success|warning|error)/.test(document.querySelector('tr[data-row-key="${acme}"]').cells[3].querySelector('.ant-tag').className);`),
    true,
  );

  // Search: trimmed, any case, store or seller name; the cards stay.
  await typeInto(app, 'input[placeholder="搜索店铺名 / 卖家名"]', ' ACME ');
  await rowCount(app, 2);
  p = await page(app);
  assert.deepEqual(p.ids.sort(), [acme, trading].sort());
  assert.deepEqual(p.cards, cards);
  await exec(app, `document.querySelector('.vl-stores-toolbar .ant-input-clear-icon').click();`);
  await rowCount(app, 5);

  // Group filter: with groupId, and without the member for 全部分组.
  await rec.clear();
  await choose(app, '.vl-stores-toolbar .ant-select', '北美一组');
  assert.equal((await rec.last('list_stores')).text, JSON.stringify({ cmd: 'list_stores', args: { groupId: g1 } }));
  await rowCount(app, 1);
  assert.deepEqual((await page(app)).cards, ['已接入店铺 1', '覆盖站点 1DE', '店铺分组 1', '授权异常 0']);
  await rec.clear();
  await choose(app, '.vl-stores-toolbar .ant-select', '全部分组');
  assert.equal((await rec.last('list_stores')).text, '{"cmd":"list_stores","args":{}}');
  await rowCount(app, 5);

  // Edit: the group cleared is left out; the sort order 7 goes back unchanged.
  await rec.clear();
  await click(app, `tr[data-row-key="${trading}"] button:not(.ant-btn-dangerous)`);
  await waitText(app, '编辑店铺');
  await until(app, `document.querySelector('.ant-modal input#displayName')?.value === '德国二店'`, 'the form filled from the store');
  await exec(app, `document.querySelector('.ant-modal .ant-select:has(#groupId) .ant-select-clear').click();`);
  await until(app, `!document.querySelector('.ant-modal .ant-select:has(#groupId) .ant-select-selection-item')`, 'the group cleared');
  await shoot(t, app, 'stores-edit');
  await clickText(app, '保存');
  await waitToast(app, '已保存店铺');
  const edit = await rec.last('update_store');
  assert.deepEqual(edit.args, {
    id: trading,
    input: { sellerId: tradingStore.sellerId, marketplaceId: tradingStore.marketplaceId, displayName: '德国二店', currency: 'EUR', status: 'active', sortOrder: 7 },
  });
  assert.equal(edit.text.includes('groupId'), false);
  const saved = (await ok(app, 'list_stores')).find((s) => s.id === trading);
  assert.deepEqual([saved.groupId, saved.sortOrder], [null, 7]);
  await noDialog(app);

  // New group: typed values survive 取消; a double click on 创建 makes one group; only name is sent.
  await clickText(app, '新建分组');
  await typeInto(app, 'input[placeholder="如 北美一组 / 代运营·客户A"]', '北美二组');
  await clickText(app, '取消');
  await waitNoText(app, '分组名');
  await noDialog(app);
  await clickText(app, '新建分组');
  await until(app, `document.querySelector('input[placeholder="如 北美一组 / 代运营·客户A"]')?.value === '北美二组'`, 'the typed name kept');
  await rec.clear();
  await exec(app, `const ok = [...document.querySelectorAll('.ant-modal .ant-btn-primary')].find((b) => b.innerText.trim() === '创建'); ok.click(); ok.click();`);
  await waitToast(app, '已新建分组');
  await settle(500);
  const creates = await rec.calls('create_store_group');
  assert.deepEqual(creates.map((c) => c.text), ['{"cmd":"create_store_group","args":{"input":{"name":"北美二组"}}}']);
  assert.deepEqual((await ok(app, 'list_store_groups')).map((g) => [g.name, g.color]), [['北美一组', null], ['北美二组', null]]);
  await until(app, `[...document.querySelectorAll('.vl-stores-stat')][2].innerText.replace(/\\s+/g, ' ').trim() === '店铺分组 2'`, 'the groups reloaded');
  await noDialog(app);
  await clickText(app, '新建分组');
  await until(app, `document.querySelector('input[placeholder="如 北美一组 / 代运营·客户A"]')?.value === ''`, 'a cleared form after success');
  await clickText(app, '取消');
  await noDialog(app);
  assert.equal(await storeEvents(app), 0, 'neither an edit nor a new group raises vl:stores-changed');

  // A failing list_stores: one error toast, the previous rows kept.
  const restore = await breakTable(home, 'store');
  const failure = await app.invoke('list_stores');
  await choose(app, '.vl-stores-toolbar .ant-select', '北美一组');
  await waitToast(app, failure.error.message);
  assert.ok(failure.error.message.startsWith('数据库错误: '), failure.error.message);
  await settle(300);
  assert.equal((await page(app)).rows.length, 5);
  await restore();
});

test('pages: stores authorisation dialog, its links through the opener, and the wizard', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await startPages(t, { home, env: urls.env });
  const g1 = await okVlcall(home, 'create_store_group', { input: { name: '北美一组' } });
  const rec = await CallRecorder.install(app);
  await openStores(app);
  await countStoreEvents(app);

  await clickText(app, '添加店铺授权');
  await waitText(app, '不清楚这些凭据从哪来？先到亚马逊卖家中心开发者后台申请');
  await settle(500); // the dialog zooms in
  await typeInto(app, '.ant-modal #marketplaceId', '美国');
  await popupSettled(app);
  await click(app, '.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option[title="US · 美国（NA/USD）"] .ant-select-item-option-content');
  await until(app, `document.querySelector('.ant-modal #region').value === 'NA' && document.querySelector('.ant-modal #currency').value === 'USD'`, 'region and currency filled');
  await typeInto(app, '.ant-modal #displayName', '美国主店');
  await typeInto(app, '.ant-modal #lwaClientId', 'amzn1.application-oa2-client.e2e');
  await typeInto(app, '.ant-modal #lwaClientSecret', 'cs-e2e-secret');
  await typeInto(app, '.ant-modal #refreshToken', 'Atzr|e2e-token');
  await shoot(t, app, 'stores-auth-light');

  // 取消 keeps every typed value, credentials included.
  await clickText(app, '取消');
  await waitNoText(app, '不清楚这些凭据从哪来？先到亚马逊卖家中心开发者后台申请');
  await noDialog(app);
  await clickText(app, '添加店铺授权');
  await until(app, `document.querySelector('.ant-modal #refreshToken')?.value === 'Atzr|e2e-token'`, 'the credentials kept');
  assert.deepEqual(
    await exec(app, `return ['displayName', 'region', 'currency', 'lwaClientId', 'lwaClientSecret'].map((id) => document.querySelector('.ant-modal #' + id).value);`),
    ['美国主店', 'NA', 'USD', 'amzn1.application-oa2-client.e2e', 'cs-e2e-secret'],
  );

  // The three links open through the opener.
  await settle(500); // the dialog zooms in
  for (const link of ['前往卖家中心', '注册开发者与创建应用', '自授权获取 refresh token']) await clickText(app, link);
  const opened = await urls.waitFor(3, 20000);
  assert.equal(opened.length, 3);
  assert.match(opened[0], /^https:\/\/sellercentral\./);
  assert.equal(new URL(opened[1]).pathname, '/sp-api/docs/registering-your-application');
  assert.equal(new URL(opened[2]).pathname, '/sp-api/docs/self-authorization');

  await rec.clear();
  await clickText(app, '授权并保存');
  await waitToast(app, '已添加授权店铺');
  const auth = await rec.last('add_store_authorization');
  assert.equal(
    auth.text,
    JSON.stringify({
      cmd: 'add_store_authorization',
      args: {
        input: {
          displayName: '美国主店', marketplaceId: 'ATVPDKIKX0DER', region: 'NA', currency: 'USD',
          lwaClientId: 'amzn1.application-oa2-client.e2e', lwaClientSecret: 'cs-e2e-secret', refreshToken: 'Atzr|e2e-token',
        },
      },
    }),
  );
  await rowCount(app, 1);
  assert.equal((await page(app)).rows[0][3], '已授权');
  assert.equal(await storeEvents(app), 1);
  // After success the form starts empty.
  await noDialog(app);
  await clickText(app, '添加店铺授权');
  await until(app, `document.querySelector('.ant-modal #refreshToken')?.value === ''`, 'a cleared form');

  // The wizard opens from the dialog and its finish reloads the list.
  await clickText(app, '图文接入向导（4 步详解）');
  await waitText(app, '接入前请确认');
  await waitNoText(app, '不清楚这些凭据从哪来？先到亚马逊卖家中心开发者后台申请');
  for (let i = 0; i < 3; i++) {
    await clickText(app, '下一步');
    await settle(300);
  }
  await typeInto(app, '.ant-modal #marketplaceId', '德国');
  await popupSettled(app);
  await click(app, '.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option .ant-select-item-option-content');
  await until(app, `document.querySelector('.ant-modal #region').value === 'EU'`, 'region filled');
  await typeInto(app, '.ant-modal #displayName', '德国店');
  await typeInto(app, '.ant-modal #lwaClientId', 'amzn1.application-oa2-client.w');
  await typeInto(app, '.ant-modal #lwaClientSecret', 'w-secret');
  await typeInto(app, '.ant-modal #refreshToken', 'Atzr|w');
  await clickText(app, '保存并接入');
  await waitText(app, '店铺已接入！');
  await rowCount(app, 2);
  await clickText(app, '开始使用');
  await noDialog(app);

  // A chosen group goes with the authorisation.
  await clickText(app, '添加店铺授权');
  await settle(500); // the dialog zooms in
  await typeInto(app, '.ant-modal #marketplaceId', '日本');
  await popupSettled(app);
  await click(app, '.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option .ant-select-item-option-content');
  await until(app, `document.querySelector('.ant-modal #region').value === 'FE'`, 'region filled');
  await choose(app, '.ant-modal .ant-select:has(#groupId)', '北美一组');
  await typeInto(app, '.ant-modal #displayName', '日本店');
  await typeInto(app, '.ant-modal #lwaClientId', 'id');
  await typeInto(app, '.ant-modal #lwaClientSecret', 'secret');
  await typeInto(app, '.ant-modal #refreshToken', 'token');
  await rec.clear();
  await clickText(app, '授权并保存');
  await waitToast(app, '已添加授权店铺');
  assert.equal((await rec.last('add_store_authorization')).args.input.groupId, g1);
});

test('pages: a link the opener cannot open asks to copy it by hand', async (t) => {
  const home = t.dataHome();
  const failing = urlRecorder(t, home, { failing: true });
  const app = await startPages(t, { home, env: failing.env });
  await openStores(app);
  await clickText(app, '添加店铺授权');
  await clickText(app, '自授权获取 refresh token');
  await waitToast(app, '无法打开链接，请手动复制到浏览器');
});
