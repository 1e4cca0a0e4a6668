// The reimbursement page in the real program: claims made by vlcall beside
// the program, dated relative to today's local date in the program's zone;
// the window column, cards, quick filter, filing from the table and from the
// row menu, a claim filed meanwhile, a failing command, the empty database.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder } from '../lib/recorders.mjs';
import {
  addStore,
  breakTable,
  chooseOption,
  click,
  clickText,
  exec,
  figuresAndRows,
  ok,
  okVlcall,
  openPage,
  popupSettled,
  settle,
  shoot,
  shootSizes,
  startPages,
  tableRows,
  until,
  waitText,
  waitToast,
} from './pages-support.mjs';

// The program runs in a zone whose date differs from UTC's right now.
const TZ = new Date().getUTCHours() < 12 ? 'Etc/GMT+12' : 'Etc/GMT-14';

/** Today's date in the program's zone minus `days`, as YYYY-MM-DD. */
function daysAgo(days) {
  const today = new Intl.DateTimeFormat('en-CA', { timeZone: TZ }).format(new Date());
  const d = new Date(`${today}T00:00:00Z`);
  d.setUTCDate(d.getUTCDate() - days);
  return d.toISOString().slice(0, 10);
}

const openClaims = (app) =>
  openPage(app, '/reimbursement', '自动发现丢失/损坏/费用差异，生成索赔证据并追踪状态——抢回亚马逊欠你的钱');

/** Row cells by SKU, with the colours of the amount and window cells. */
const claimRows = (app) =>
  exec(
    app,
    `const t = (e) => (e ? e.innerText.replace(/\\s+/g, ' ').trim() : null);
     return Object.fromEntries([...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')].map((r) => [
       r.querySelector('.vl-sku').innerText,
       { cells: [...r.cells].map(t), amountColour: r.cells[3].querySelector('span').style.color, windowColour: r.cells[5].querySelector('span').style.color, id: r.dataset.rowKey },
     ]));`,
  );

async function rowMenu(app, id) {
  await exec(
    app,
    `const row = document.querySelector('.ant-table-tbody tr[data-row-key="' + arguments[0] + '"]');
     const r = row.getBoundingClientRect();
     row.cells[1].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 200, clientY: r.top + 10 }));`,
    id,
  );
  await popupSettled(app);
  return exec(app, `return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].map((e) => e.innerText.trim());`);
}

/** Clicks "提交" in the pop-up confirmation that is showing (older ones stay in the page, hidden). */
async function confirmPopup(app) {
  await until(
    app,
    `(() => {
       document.querySelectorAll('[data-e2e-ok]').forEach((e) => e.removeAttribute('data-e2e-ok'));
       const pop = [...document.querySelectorAll('.ant-popconfirm')].find((p) => p.offsetParent !== null && !/-hidden\\b|-(enter|appear|leave)\\b/.test(p.className));
       const ok = pop && [...pop.querySelectorAll('button')].find((b) => b.innerText.trim() === '提交');
       if (ok) ok.setAttribute('data-e2e-ok', '');
       return !!ok;
     })()`,
    'the pop-up confirmation',
  );
  await click(app, '[data-e2e-ok]');
}

const closeMenu = (app) => exec(app, `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);

const clickInRow = (app, id, label) =>
  click(app, `//tr[@data-row-key=${JSON.stringify(id)}]//button[normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true });

test('pages: reimbursement windows, cards, filing and the quick filter', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home, env: { TZ } });
  const storeA = await addStore(app, '索赔店A', 'ATVPDKIKX0DER');
  const storeB = await addStore(app, '索赔店B', 'ATVPDKIKX0DER');
  const claim = (storeId, sku, days, over = {}) =>
    okVlcall(home, 'create_claim', {
      input: { storeId, claimType: 'lost', sku, quantity: 2, unitCost: 10, ...(days === null ? {} : { eventDate: daysAgo(days) }), ...over },
    });
  const ids = {
    n0: await claim(storeA, 'C-N0', 0),
    n50: await claim(storeA, 'C-N50', 50, { claimType: 'damaged' }),
    n40: await claim(storeA, 'C-N40', 40, { claimType: 'fee_discrepancy', asin: 'B0CLAIM040' }),
    n60: await claim(storeA, 'C-N60', 60, { claimType: 'overcharge' }),
    n61: await claim(storeA, 'C-N61', 61, { asin: 'B0CLAIM061' }),
    nodate: await claim(storeA, 'C-NODATE', null, { unitCost: 3.25 }),
    paid: await claim(storeA, 'C-PAID', 55, { quantity: 3, unitCost: 12.5 }),
    raw: await claim(storeA, 'C-RAW', 30, { claimType: 'lost_warehouse', quantity: 0 }),
    other: await claim(storeB, 'C-B7', 53),
  };
  for (const step of ['file_claim', 'approve_claim', 'reimburse_claim']) await okVlcall(home, step, { id: ids.paid });

  const calls = await CallRecorder.install(app);
  await openClaims(app);
  await tableRows(app, 9);
  assert.equal((await calls.last('list_claims')).text, '{"cmd":"list_claims","args":{}}');
  let rows = await claimRows(app);
  const cells = (sku) => rows[sku].cells;
  assert.deepEqual(cells('C-N0'), ['仓内丢失', 'C-N0', '2 件', '$20', daysAgo(0), '60 天', '待提交', '提交索赔']);
  assert.deepEqual(cells('C-N50').slice(0, 1).concat(cells('C-N50').slice(5)), ['运损', '10 天', '待提交', '提交索赔']);
  assert.equal(rows['C-N50'].windowColour, 'var(--warning)');
  assert.deepEqual(cells('C-N40').slice(0, 2).concat(cells('C-N40').slice(5)), ['多扣费用', 'C-N40 B0CLAIM040', '20 天', '待提交', '提交索赔']);
  assert.equal(rows['C-N40'].windowColour, '');
  assert.deepEqual(cells('C-N60').slice(0, 1).concat(cells('C-N60').slice(5)), ['费用差异', '0 天', '待提交', '提交索赔']);
  assert.equal(rows['C-N60'].windowColour, 'var(--danger)');
  assert.deepEqual(cells('C-N61').slice(5), ['已关', '窗口已关', '查看']);
  assert.equal(rows['C-N61'].windowColour, 'var(--text-muted)');
  assert.deepEqual(cells('C-NODATE').slice(3), ['$7', '—', '—', '待提交', '提交索赔']);
  assert.deepEqual(cells('C-PAID').slice(3).concat(rows['C-PAID'].windowColour), ['$38', daysAgo(55), '5 天', '已赔付', '查看', 'var(--danger)']);
  assert.deepEqual([cells('C-RAW')[0], cells('C-RAW')[3], rows['C-RAW'].amountColour], ['lost_warehouse', '$0', 'var(--text-muted)']);
  assert.equal(rows['C-N0'].amountColour, 'var(--success)');
  let v = await figuresAndRows(app);
  // Pending: five claims of $20 (C-B7 included) and $6.5 without a date = $106.5; the reimbursed $37.5 → $38.
  assert.deepEqual(v.cards, [['待索赔金额', '$107'], ['已追回', '$38'], ['进行中', '0'], ['窗口将关（7天内）', '3']]);
  assert.deepEqual(v.cardColours, ['var(--warning)', 'var(--success)', '', 'var(--danger)']);
  assert.equal(v.total, '共 9 单');
  assert.ok((await app.pageText()).includes('规则提醒：2025-03 起亚马逊按制造成本价赔付（非售价），多数索赔窗口收紧至 ~60 天。请及时提交、并维护准确成本。'));

  // The expired claim: no filing anywhere; "查看" only informs.
  assert.deepEqual(await rowMenu(app, ids.n61), ['复制 SKU', '复制 ASIN', '在亚马逊查看']);
  await closeMenu(app);
  await clickInRow(app, ids.n61, '查看');
  await waitToast(app, '索赔详情页后续开放');

  // Filing from the table: pop-up confirmation, the id alone is sent.
  await calls.clear();
  await clickInRow(app, ids.n0, '提交索赔');
  await waitText(app, '提交此索赔？');
  await waitText(app, '将按成本价索赔，需在窗口内提交。');
  await shoot(t, app, 'file-popup');
  await confirmPopup(app);
  await waitToast(app, '已提交索赔');
  assert.equal((await calls.last('file_claim')).text, JSON.stringify({ cmd: 'file_claim', args: { id: ids.n0 } }));
  await until(app, `[...document.querySelectorAll('.ant-table-tbody tr[data-row-key="${ids.n0}"] td')].some((c) => c.innerText.includes('已提交'))`, 'the filed row');
  rows = await claimRows(app);
  assert.deepEqual(cells('C-N0').slice(6), ['已提交', '查看']);
  v = await figuresAndRows(app);
  assert.deepEqual(v.cards.map((c) => c[1]), ['$107', '$38', '1', '3']);

  // Filing from the row menu: a confirmation dialog with the same texts.
  assert.deepEqual(await rowMenu(app, ids.n40), ['提交索赔', '复制 SKU', '复制 ASIN', '在亚马逊查看']);
  await popupSettled(app);
  await click(app, `//li[contains(@class,'ant-dropdown-menu-item')][normalize-space(.)='提交索赔']`, { xpath: true });
  await waitText(app, '将按成本价索赔，需在窗口内提交。');
  assert.equal(await exec(app, `return document.querySelector('.ant-modal-confirm-title').innerText;`), '提交此索赔？');
  await shoot(t, app, 'file-dialog');
  await click(app, `//div[contains(@class,'ant-modal-confirm')]//button[normalize-space(.)='提交']`, { xpath: true });
  await waitToast(app, '已提交索赔');
  assert.equal((await calls.last('file_claim', { count: 2 })).text, JSON.stringify({ cmd: 'file_claim', args: { id: ids.n40 } }));
  await until(app, `document.querySelector('.ant-table-tbody tr[data-row-key="${ids.n40}"]').innerText.includes('已提交')`, 'the second filed row');
  v = await figuresAndRows(app);
  assert.deepEqual(v.cards.map((c) => c[1]), ['$107', '$38', '2', '3']);

  // Filed meanwhile by someone else: the command's refusal is shown.
  await until(app, `!document.querySelector('.ant-modal-confirm')`, 'the dialog to close');
  await settle(300);
  await okVlcall(home, 'file_claim', { id: ids.nodate });
  await clickInRow(app, ids.nodate, '提交索赔');
  await confirmPopup(app);
  await waitToast(app, '参数无效: 索赔当前状态 filed，非法流转（需 discovered）');

  // Quick filter: command order kept, and it survives a store change.
  const order = (await ok(app, 'list_claims')).map((c) => c.id);
  await clickText(app, '窗口将关');
  await tableRows(app, 3);
  v = await figuresAndRows(app);
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')].map((r) => r.dataset.rowKey);`),
    order.filter((id) => [ids.n60, ids.paid, ids.other].includes(id)),
  );
  assert.deepEqual(v.cards.map((c) => c[1]), ['$107', '$38', '2', '3']);
  await clickText(app, '待提交');
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')].map((r) => r.dataset.rowKey);`),
    // C-NODATE still reads "待提交": a refused filing does not reload.
    order.filter((id) => [ids.n50, ids.n60, ids.raw, ids.nodate, ids.other].includes(id)),
  );
  await clickText(app, '窗口将关');
  await calls.clear();
  await chooseOption(app, '.vl-store-filter', '索赔店B（US）');
  await tableRows(app, 1);
  assert.equal((await calls.last('list_claims')).text, JSON.stringify({ cmd: 'list_claims', args: { storeId: storeB } }));
  // The selected class comes back only when the thumb's animation ends;
  // the checked radio is the control's state itself.
  assert.equal(
    await until(
      app,
      `document.querySelector('.ant-segmented-item-input:checked')?.closest('.ant-segmented-item')?.innerText.trim()`,
      'the selected filter',
    ),
    '窗口将关',
  );
  await shoot(t, app, 'closing-store-b');

  // A failing command keeps the rows.
  const restore = await breakTable(home, 'reimbursement_claim');
  await chooseOption(app, '.vl-store-filter', '全部店铺');
  const failure = await app.invoke('list_claims');
  await waitToast(app, failure.error.message);
  await settle(300);
  assert.deepEqual((await figuresAndRows(app)).rows.length, 1);
  await restore();

  await clickText(app, '全部');
  await chooseOption(app, '.vl-store-filter', '索赔店A（US）');
  await tableRows(app, 8);
  await shootSizes(t, app, 'claims');
}, { timeout: 180000 });

test('pages: reimbursement on an empty database and with the demo claim, viewer role', async (t) => {
  const app = await startPages(t, { env: { TZ } });
  await ok(app, 'set_current_role', { role: 'viewer' });
  await openClaims(app);
  let v = await figuresAndRows(app);
  assert.deepEqual(v.cards, [['待索赔金额', '$0'], ['已追回', '$0'], ['进行中', '0'], ['窗口将关（7天内）', '0']]);
  assert.deepEqual(v.cardColours, ['var(--warning)', 'var(--success)', '', '']);
  assert.equal(v.empty, '暂无差异工单，需接入 FBA 报表比对（待 T44）');
  await shootSizes(t, app, 'empty');

  await ok(app, 'seed_demo_data');
  await openClaims(app);
  await tableRows(app, 3);
  const claims = await ok(app, 'list_claims');
  const rows = await claimRows(app);
  for (const c of claims) {
    const look = c.windowDaysLeft === null ? '—' : c.windowDaysLeft < 0 ? '已关' : `${c.windowDaysLeft} 天`;
    assert.deepEqual(rows[c.sku].cells.slice(0, 6), ['lost_warehouse', `${c.sku} B0DEMO0001`, '12 件', '$78', '2026-06-05', look]);
  }
  // The viewer files like anyone else (nothing is gated) where the window allows it.
  v = await figuresAndRows(app);
  assert.equal(v.cards[0][1], claims.some((c) => c.status === 'discovered') ? '$234' : '$0');
  await shoot(t, app, 'demo');
}, { timeout: 180000 });
