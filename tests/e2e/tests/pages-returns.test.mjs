// The returns page in the real program: empty database, demo returns,
// fixture rows written by vlcall beside the program, reason shares, the row
// menu and a failing command.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder } from '../lib/recorders.mjs';
import {
  addStore,
  breakTable,
  chooseOption,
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
  waitText,
  waitToast,
} from './pages-support.mjs';

const openReturns = (app) =>
  openPage(app, '/returns', '按 ASIN / 原因 / 站点 拆解退货率与退款损失，定位产品/Listing 问题，异常退货告警');

const reasons = (app) =>
  exec(
    app,
    `const lines = [...document.querySelectorAll('.vl-reason')];
     if (lines.length === 0) return document.querySelector('.vl-reason-empty')?.innerText ?? null;
     return lines.map((l) => [...l.querySelectorAll('.vl-reason-line span')].map((s) => s.innerText)
       .concat([...l.querySelectorAll('.ant-progress *')].map((e) => e.style.width).find((w) => w.endsWith('%')) ?? ''));`,
  );

test('pages: returns on an empty database, viewer role', async (t) => {
  const app = await startPages(t);
  await ok(app, 'set_current_role', { role: 'viewer' });
  await openReturns(app);
  const v = await figuresAndRows(app);
  assert.deepEqual(v.cards, [['综合退货率', '0.0%'], ['退款损失', '$0'], ['可售回库', '—'], ['不可售（损耗）', '—']]);
  assert.deepEqual(v.cardColours, ['', 'var(--danger)', 'var(--success)', 'var(--warning)']);
  assert.equal(await reasons(app), '暂无退货数据');
  assert.equal(v.empty, '暂无退货数据，需接入退货报表同步（待 T44）');
  assert.ok((await app.pageText()).includes('退货率 > 8% 标红'));
  await shootSizes(t, app, 'empty');
}, { timeout: 180000 });

test('pages: returns of the demo data, fixture rates and reasons, row menu, failure', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'seed_demo_data');
  const calls = await CallRecorder.install(app);
  await openReturns(app);
  await tableRows(app, 3);

  // No threshold and no store: the command's own 0.08 decides.
  assert.equal((await calls.last('return_stats')).text, '{"cmd":"return_stats","args":{}}');
  assert.equal((await calls.last('list_returns')).text, '{"cmd":"list_returns","args":{}}');
  let v = await figuresAndRows(app);
  assert.deepEqual(v.cards, [['综合退货率', '15.0%'], ['退款损失', '$1,075'], ['可售回库', '22%'], ['不可售（损耗）', '78%']]);
  for (const r of v.rows) assert.deepEqual(r.slice(1), ['18', '15.0%', '4 / 14', '$358', '异常']);
  assert.deepEqual(v.rows.map((r) => r[0].split(' ')[1]), ['B0DEMO0003', 'B0DEMO0003', 'B0DEMO0003']);
  assert.deepEqual(v.tinted, [true, true, true]);
  assert.equal(v.total, '共 3 个 SKU');
  const rateStyle = await exec(app, `return document.querySelector('.ant-table-tbody tr[data-row-key] td:nth-child(3) span').style.color;`);
  assert.equal(rateStyle, 'var(--danger)');
  assert.deepEqual(await reasons(app), [['质量问题', '100%', '100%']]);
  await shootSizes(t, app, 'seeded');

  // Rates at the threshold and around it, no sales, no SKU (store not in the list: all stores only).
  const ret = (sku, over) => okVlcall(home, 'upsert_return', { input: { storeId: 'fx-store', ...(sku ? { sku } : {}), reason: 'defective', reportDate: '2026-06', ...over } });
  await ret('FX-NOSALE', { quantity: 3, unitsSold: 0 });
  await ret('FX-080', { quantity: 8, unitsSold: 100 });
  await ret('FX-081', { quantity: 81, unitsSold: 1000 });
  await ret('FX-025', { quantity: 1, unitsSold: 40, sellable: 1 });
  await ret(null, { quantity: 1, unitsSold: 5 });
  await openReturns(app);
  await tableRows(app, 8);
  v = await figuresAndRows(app);
  const row = (sku) => {
    const i = v.rows.findIndex((r) => r[0].split(' ')[0] === sku);
    return { cells: v.rows[i].slice(1), tinted: v.tinted[i], i };
  };
  assert.deepEqual(row('UNKNOWN'), { cells: ['1', '20.0%', '0 / 0', '$0', '异常'], tinted: true, i: 0 });
  assert.deepEqual(row('FX-081').cells, ['81', '8.1%', '0 / 0', '$0', '异常']);
  assert.equal(row('FX-081').tinted, true);
  assert.deepEqual(row('FX-080'), { cells: ['8', '8.0%', '0 / 0', '$0', '正常'], tinted: false, i: 5 });
  assert.deepEqual(row('FX-025').cells, ['1', '2.5%', '1 / 0', '$0', '正常']);
  assert.deepEqual(row('FX-NOSALE'), { cells: ['3', '—', '0 / 0', '$0', '正常'], tinted: false, i: 7 });
  const colours = await exec(
    app,
    `return Object.fromEntries([...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')].map((r) => [r.dataset.rowKey, r.cells[2].querySelector('span')?.style.color ?? null]));`,
  );
  assert.deepEqual([colours['FX-081'], colours['FX-080'], colours['FX-025'], colours['FX-NOSALE']], ['var(--danger)', '', 'var(--success)', null]);
  // 18 × 3 + 94 returned units over 360 + 1145 sold; FX-NOSALE's 3 units count too.
  assert.equal(v.cards[0][1], `${((54 + 94) / (360 + 1145) * 100).toFixed(1)}%`);

  // Reason shares of one store: null and "other" together, five of six, ties in first-seen order.
  const storeId = await addStore(app, '退货测试店', 'ATVPDKIKX0DER');
  const reason = (sku, r, quantity) =>
    okVlcall(home, 'upsert_return', { input: { storeId, sku, ...(r ? { reason: r } : {}), quantity, unitsSold: 1000, reportDate: '2026-06' } });
  await reason('R-1', 'no_longer_needed', 5);
  await reason('R-2', 'ordered_by_mistake', 20);
  await reason('R-3', 'defective', 30);
  await reason('R-4', 'not_as_described', 20);
  await reason('R-5', null, 10);
  await reason('R-6', 'other', 5);
  await reason('R-7', 'broken_box', 10);
  await openReturns(app);
  await calls.install();
  await chooseOption(app, '.vl-store-filter', '退货测试店（US）');
  await tableRows(app, 7);
  assert.equal((await calls.last('return_stats')).text, JSON.stringify({ cmd: 'return_stats', args: { storeId } }));
  assert.deepEqual(
    (await reasons(app)).map((r) => r.slice(0, 2)),
    [['质量问题', '30%'], ['误买/买错', '20%'], ['尺寸/描述不符', '20%'], ['其他', '15%'], ['broken_box', '10%']],
  );
  await shoot(t, app, 'reasons');

  // Row menu: copy entries only.
  await exec(
    app,
    `const row = document.querySelector('.ant-table-tbody tr[data-row-key]');
     const r = row.getBoundingClientRect();
     row.cells[1].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 200, clientY: r.top + 10 }));`,
  );
  await waitText(app, '复制 SKU');
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].map((e) => e.innerText.trim());`),
    ['复制 SKU'],
  );
  await exec(app, `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);

  // A failing command: one toast, everything kept.
  const before = await figuresAndRows(app);
  const restore = await breakTable(home, 'return_record');
  await chooseOption(app, '.vl-store-filter', '全部店铺');
  const failure = await app.invoke('list_returns');
  await waitToast(app, failure.error.message);
  assert.ok(failure.error.message.startsWith('数据库错误: '));
  await settle(300);
  const after = await figuresAndRows(app);
  assert.deepEqual([after.cards, after.rows], [before.cards, before.rows]);
  assert.equal((await reasons(app)).length, 5);
  await restore();
}, { timeout: 180000 });
