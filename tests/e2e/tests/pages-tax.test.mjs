// The tax page in the real program: the demo VAT records, both bases,
// fixture records written by vlcall beside the program, the export button,
// a failing command and the empty database.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder } from '../lib/recorders.mjs';
import {
  addStore,
  breakTable,
  chooseOption,
  clickText,
  exec,
  figuresAndRows,
  ok,
  okVlcall,
  openPage,
  settle,
  shoot,
  shootSizes,
  startPages,
  tableRows,
  until,
  waitToast,
} from './pages-support.mjs';

const openTax = (app) =>
  openPage(app, '/tax', '跨境多站点 VAT/GST/IOSS 汇总 + 含税/不含税口径切换 + 税务报表导出（供报税参考，非税务建议）');

const salesHeader = (app) => exec(app, `return document.querySelectorAll('.ant-table-thead th')[3].innerText.trim();`);

const byCountry = (v) => Object.fromEntries(v.rows.map((r, i) => [r[0], { cells: r.slice(1), tinted: v.tinted[i] }]));

test('pages: tax on an empty database, viewer role, export message', async (t) => {
  const app = await startPages(t);
  await ok(app, 'set_current_role', { role: 'viewer' });
  const calls = await CallRecorder.install(app);
  await openTax(app);
  const v = await figuresAndRows(app);
  assert.deepEqual(v.cards, [['应申报 VAT 合计', '€0'], ['平台已代扣', '€0'], ['需自行申报', '€0'], ['申报截止', '—']]);
  assert.equal(v.empty, '暂无税务数据，需接入 VAT/税务报表同步（待 T44）');
  assert.equal(v.total, null);
  assert.ok((await app.pageText()).includes('本模块仅做税务数据归集与报表导出，不构成税务/法律建议，请以专业税务师与各国税局口径为准。'));
  await shootSizes(t, app, 'empty');

  await calls.clear();
  await clickText(app, '导出税务报表');
  await waitToast(app, '税务报表导出待导出中心接入（T43）');
  await settle(300);
  assert.deepEqual(await calls.all(), []);
}, { timeout: 180000 });

test('pages: tax summary of the demo data, both bases, fixture rates and deadlines, failure', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'seed_demo_data');
  const calls = await CallRecorder.install(app);
  await openTax(app);
  await tableRows(app, 3);
  assert.equal((await calls.last('tax_summary')).text, '{"cmd":"tax_summary","args":{"basis":"gross"}}');
  let v = await figuresAndRows(app);
  assert.deepEqual(byCountry(v), {
    DE: { cells: ['VAT', '19%', '€24,800', '€3,960', '平台代扣', '免'], tinted: false },
    JP: { cells: ['CT', '10%', '¥24,800', '¥2,255', '平台代扣', '免'], tinted: false },
    US: { cells: ['sales_tax', '7%', '$24,800', '$1,676', '否', '需申报'], tinted: true },
  });
  assert.deepEqual(v.rows.map((r) => r[0]), ['DE', 'JP', 'US']);
  assert.deepEqual(v.cards, [['应申报 VAT 合计', '€7,891'], ['平台已代扣', '€6,214'], ['需自行申报', '€1,676'], ['申报截止', '2026-07-31']]);
  assert.deepEqual(v.cardColours, ['', 'var(--success)', 'var(--warning)', '']);
  assert.equal(await salesHeader(app), '销售额(含税)');
  await shootSizes(t, app, 'seeded');

  // The tax-exclusive basis: asked of the command, header and sales follow.
  await chooseOption(app, '.vl-basis-select', '口径：不含税');
  await until(app, `document.querySelectorAll('.ant-table-thead th')[3].innerText.includes('不含税')`, 'the net header');
  assert.equal((await calls.last('tax_summary', { count: 2 })).text, '{"cmd":"tax_summary","args":{"basis":"net"}}');
  v = await figuresAndRows(app);
  assert.deepEqual(byCountry(v).DE.cells.slice(2, 4), ['€20,840', '€3,960']);
  assert.equal(await salesHeader(app), '销售额(不含税)');
  assert.deepEqual(v.cards.map((c) => c[1]), ['€7,891', '€6,214', '€1,676', '2026-07-31']);

  // Fixtures in a store of their own: rate 0, 7.5 %, two self-declared due dates.
  const storeId = await addStore(app, '税务测试店', 'ATVPDKIKX0DER');
  const record = (countryCode, over) =>
    okVlcall(home, 'upsert_tax', { input: { storeId, countryCode, taxType: 'VAT', period: '2026-Q2', currency: 'EUR', ...over } });
  await record('AA', { taxRate: 0, grossSales: 500, dueDate: '2026-07-31' });
  await record('BB', { taxRate: 0.075, grossSales: 1075, dueDate: '2026-04-30' });
  await record('CC', { taxRate: 0.2, grossSales: 1200, currency: 'GBP', facilitated: true, dueDate: '2026-01-31' });
  await openTax(app);
  await calls.install();
  await chooseOption(app, '.vl-store-filter', '税务测试店（US）');
  await tableRows(app, 3);
  assert.equal((await calls.last('tax_summary')).text, JSON.stringify({ cmd: 'tax_summary', args: { storeId, basis: 'gross' } }));
  v = await figuresAndRows(app);
  assert.deepEqual(byCountry(v), {
    AA: { cells: ['VAT', '—', '€500', '€0', '否', '需申报'], tinted: true },
    BB: { cells: ['VAT', '8%', '€1,075', '€75', '否', '需申报'], tinted: true },
    CC: { cells: ['VAT', '20%', '£1,200', '£200', '平台代扣', '免'], tinted: false },
  });
  assert.deepEqual(v.cards.map((c) => c[1]), ['€275', '€200', '€75', '2026-04-30']);
  await chooseOption(app, '.vl-basis-select', '口径：不含税');
  await until(app, `document.querySelectorAll('.ant-table-thead th')[3].innerText.includes('不含税')`, 'the net header');
  v = await figuresAndRows(app);
  assert.deepEqual(byCountry(v).AA.cells.slice(2, 4), ['€500', '€0']);
  assert.deepEqual(byCountry(v).BB.cells.slice(2, 4), ['€1,000', '€75']);
  await shoot(t, app, 'fixtures-net');

  // Every record facilitated: no deadline.
  await record('AA', { taxRate: 0, grossSales: 500, dueDate: '2026-07-31', facilitated: true });
  await record('BB', { taxRate: 0.075, grossSales: 1075, dueDate: '2026-04-30', facilitated: true });
  await chooseOption(app, '.vl-basis-select', '口径：含税');
  await until(app, `document.querySelectorAll('.ant-table-thead th')[3].innerText.includes('(含税)')`, 'the gross header');
  await settle(300);
  v = await figuresAndRows(app);
  assert.equal(v.cards[3][1], '—');
  assert.deepEqual(v.tinted, [false, false, false]);

  // A failing command keeps the last summary.
  const restore = await breakTable(home, 'tax_record');
  await chooseOption(app, '.vl-store-filter', '全部店铺');
  const failure = await app.invoke('tax_summary', { basis: 'gross' });
  await waitToast(app, failure.error.message);
  assert.ok(failure.error.message.startsWith('数据库错误: '));
  await settle(300);
  const after = await figuresAndRows(app);
  assert.deepEqual([after.cards, after.rows], [v.cards, v.rows]);
  await restore();
}, { timeout: 180000 });
