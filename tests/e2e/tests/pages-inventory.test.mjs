// The inventory page in the real program: demo plans, fixture items written
// by vlcall beside the program, search and filter, the purchase-list export,
// the row menu, a failing command, the empty database and the viewer role.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import {
  breakTable,
  chooseOption,
  click,
  clickText,
  exec,
  figuresAndRows,
  ok,
  okVlcall,
  openPage,
  resizeWindow,
  settle,
  shoot,
  shootSizes,
  startPages,
  tableRows,
  toasts,
  until,
  waitText,
  waitToast,
} from './pages-support.mjs';

// A zone whose local date differs from the UTC date right now, so a file
// name carrying the local date would be caught.
const TZ = new Date().getUTCHours() < 12 ? 'Etc/GMT+12' : 'Etc/GMT-14';

const openInventory = (app) =>
  openPage(app, '/inventory', '需求预测 + 备货周期 + 在途 + 安全库存 → 智能建议采购量，避免断货/积压');

const search = async (app, text) => {
  await exec(
    app,
    `const input = document.querySelector('input[placeholder="搜索 SKU / ASIN"]');
     const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
     set.call(input, arguments[0]);
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
    text,
  );
  await settle(200);
};

const menuItemXPath = (label) => `//li[contains(@class,'ant-dropdown-menu-item')][normalize-space(.)=${JSON.stringify(label)}]`;

const skus = async (app) => (await figuresAndRows(app)).rows.map((r) => r[0].split(' ')[0]);

test('pages: inventory plans, cards, search, purchase list and row menu', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await startPages(t, { home, env: { ...urls.env, TZ } });
  await ok(app, 'seed_demo_data');
  const stores = await ok(app, 'list_stores');
  const calls = await CallRecorder.install(app);
  await openInventory(app);
  await tableRows(app, 9);

  // All stores: no storeId member at all.
  assert.equal((await calls.last('replenishment_plans')).text, '{"cmd":"replenishment_plans","args":{}}');
  const plans = await ok(app, 'replenishment_plans');
  let v = await figuresAndRows(app);
  assert.deepEqual(
    v.rows.map((r) => r[0]),
    plans.map((p) => `${p.sku} ${p.asin}`),
  );
  assert.deepEqual(new Set(v.rows.map((r) => r.slice(1).join('|'))), new Set([
    '420|42.0|10 天|300|30 天|1128|高',
    '35|9.5|4 天|0|45 天|526|高',
    '0|4.0|0 天|200|40 天|16|高',
  ]));
  assert.deepEqual(v.tinted, Array(9).fill(true));
  assert.deepEqual(v.cards, [['断货风险 SKU', '9'], ['7 天内需补货', '6'], ['在途库存', '1,500'], ['需补货 SKU', '9']]);
  assert.deepEqual(v.cardColours, ['var(--danger)', 'var(--warning)', '', '']);
  assert.equal(v.total, '共 9 个 SKU');
  const dayColour = await exec(app, `return document.querySelector('.ant-table-tbody tr[data-row-key] td:nth-child(4) span').style.color;`);
  assert.equal(dayColour, 'var(--danger)');
  await shootSizes(t, app, 'seeded');

  // The purchase list: every plan to replenish, numbers as shortest decimals.
  await calls.clear();
  await clickText(app, '导出采购单');
  const sent = JSON.parse((await calls.last('export_csv')).text).args;
  const utcDate = new Date().toISOString().slice(0, 10);
  assert.equal(sent.filename, `采购单_${utcDate}.csv`);
  assert.deepEqual(sent.headers, ['SKU', 'ASIN', '可售', '在途', '日均销量', '建议采购量', '断货风险']);
  assert.deepEqual(
    sent.rows,
    plans.map((p) => [p.sku, p.asin, String(p.available), String(p.inbound), String(p.dailySales), String(p.suggestedQty), 'high']),
  );
  assert.ok(sent.rows.some((r) => r[4] === '42') && sent.rows.some((r) => r[4] === '9.5'));
  const toast = await until(app, `[...document.querySelectorAll('.ant-message-notice')].map((e) => e.innerText.trim()).find((s) => s.startsWith('已导出采购单：'))`, 'the export toast');
  const file = toast.slice('已导出采购单：'.length);
  assert.match(file, new RegExp(`/exports/采购单_${utcDate}\\.csv$`));
  const bytes = fs.readFileSync(file);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(bytes.toString('utf8').slice(1).split('\n')[0], 'SKU,ASIN,可售,在途,日均销量,建议采购量,断货风险');

  // A failed export: the folder "exports" is a file now.
  const exportsDir = file.slice(0, file.lastIndexOf('/'));
  fs.renameSync(exportsDir, `${exportsDir}.moved`);
  fs.writeFileSync(exportsDir, '');
  await clickText(app, '导出采购单');
  const error = await until(app, `document.querySelector('.ant-message-notice .ant-message-error') && document.querySelector('.ant-message-error').closest('.ant-message-notice').innerText.trim()`, 'the error toast');
  assert.match(error, /^IO 错误: /);
  fs.rmSync(exportsDir);
  fs.renameSync(`${exportsDir}.moved`, exportsDir);

  // Fixture items in the first store, written beside the program.
  const store = stores[0];
  const item = (sku, over) => okVlcall(home, 'upsert_inventory', { input: { storeId: store.id, sku, leadTimeDays: 30, safetyStockDays: 14, ...over } });
  await item('FX-ZERO', { asin: 'X0ZERO', available: 50, dailySales: 0 });
  await item('FX-074', { asin: 'X00074', available: 74, dailySales: 10 });
  await item('FX-075', { asin: 'X00075', available: 75, dailySales: 10 });
  await item('fx-b0-plain', { available: 5, dailySales: 0 });
  await chooseOption(app, '.vl-store-filter', `${store.displayName}（${store.countryCode}）`);
  await tableRows(app, 7);
  assert.equal((await calls.last('replenishment_plans')).text, JSON.stringify({ cmd: 'replenishment_plans', args: { storeId: store.id } }));
  v = await figuresAndRows(app);
  const row = (sku) => v.rows.find((r) => r[0].startsWith(sku + ' '));
  assert.deepEqual(row('FX-ZERO'), ['FX-ZERO X0ZERO', '50', '0.0', '—', '0', '30 天', '—', '充足']);
  assert.deepEqual(row('FX-074').slice(3), ['7 天', '0', '30 天', '366', '高']);
  assert.deepEqual(row('FX-075').slice(3), ['8 天', '0', '30 天', '365', '高']);
  assert.deepEqual(row('fx-b0-plain').slice(0, 1), ['fx-b0-plain —']);
  // 3 demo rows (two of them within 7 days) plus 7.4; not 7.5, not the item without sales.
  assert.deepEqual(v.cards, [['断货风险 SKU', '5'], ['7 天内需补货', '3'], ['在途库存', '500'], ['需补货 SKU', '5']]);
  const storeCards = v.cards;

  // Search in any case on SKU or ASIN; the checkbox intersects; cards ignore both.
  const demo = plans.filter((p) => p.storeId === store.id).map((p) => p.sku);
  await search(app, 'B0');
  assert.deepEqual(await skus(app), [...demo, 'fx-b0-plain'].sort());
  await search(app, 'x0007');
  assert.deepEqual(await skus(app), ['FX-074', 'FX-075']);
  await search(app, 'b0');
  await clickText(app, '只看需补货');
  await tableRows(app, 3);
  assert.deepEqual(await skus(app), demo);
  v = await figuresAndRows(app);
  assert.deepEqual(v.cards, storeCards);
  await shoot(t, app, 'search-and-filter');

  // The export ignores the search and the checkbox too.
  await calls.clear();
  await clickText(app, '导出采购单');
  const filtered = JSON.parse((await calls.last('export_csv')).text).args;
  assert.deepEqual(filtered.rows.map((r) => r[0]), [...demo, 'FX-074', 'FX-075'].sort());

  // Row menu: copy and the storefront of the row's store.
  await exec(
    app,
    `const row = document.querySelector('.ant-table-tbody tr[data-row-key]');
     const r = row.getBoundingClientRect();
     row.cells[1].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 200, clientY: r.top + 10 }));`,
  );
  await waitText(app, '在亚马逊查看');
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].map((e) => e.innerText.trim());`),
    ['复制 SKU', '复制 ASIN', '在亚马逊查看'],
  );
  await click(app, menuItemXPath('在亚马逊查看'), { xpath: true });
  const first = plans.find((p) => p.sku === demo[0]);
  const domains = { US: 'amazon.com', DE: 'amazon.de', JP: 'amazon.co.jp', UK: 'amazon.co.uk' };
  assert.deepEqual(await urls.waitFor(1), [`https://www.${domains[store.countryCode]}/dp/${first.asin}`]);

  // Search and checkbox survive a store change; a failing command keeps the rows.
  const restore = await breakTable(home, 'inventory_item');
  await chooseOption(app, '.vl-store-filter', '全部店铺');
  const failure = await app.invoke('replenishment_plans');
  await waitToast(app, failure.error.message);
  assert.ok(failure.error.message.startsWith('数据库错误: '));
  assert.deepEqual(await skus(app), demo);
  assert.equal(await exec(app, `return document.querySelector('input[placeholder="搜索 SKU / ASIN"]').value;`), 'b0');
  await restore();
}, { timeout: 180000 });

test('pages: inventory on an empty database, nothing to export, viewer role', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'set_current_role', { role: 'viewer' });
  const calls = await CallRecorder.install(app);
  await openInventory(app);
  const v = await figuresAndRows(app);
  assert.deepEqual(v.cards, [['断货风险 SKU', '0'], ['7 天内需补货', '0'], ['在途库存', '0'], ['需补货 SKU', '0']]);
  assert.deepEqual(v.cardColours, ['', '', '', '']);
  assert.equal(v.empty, '暂无库存数据，需接入 FBA 库存同步（待 T44）');
  await shootSizes(t, app, 'empty');
  // The rest runs in the smallest window.
  await resizeWindow(app, 900, 600);

  // An item that needs nothing: the viewer may export, and nothing is sent.
  await okVlcall(home, 'upsert_inventory', { input: { storeId: 'quiet-store', sku: 'QUIET', available: 500, dailySales: 1 } });
  await openInventory(app);
  await click(app, '.vl-page-actions button');
  await waitToast(app, '当前无需补货的 SKU');
  assert.deepEqual(await calls.calls('export_csv'), []);
  assert.equal((await toasts(app)).length, 1);
}, { timeout: 180000 });
