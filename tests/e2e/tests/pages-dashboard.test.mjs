// The dashboard in the real program: empty database, demo data, settlement
// and sync rows written beside the program, and a failing command. Leaves
// screenshots of frame and dashboard in both themes under artifacts/.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import {
  addStore, click, exec, ok, reload, resizeWindow, setTheme, settle, shoot, sql, startPages, until, waitText, waitToast,
} from './pages-support.mjs';

const dashboard = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     return {
       subtitle: text(document.querySelector('.vl-dash-subtitle')),
       cards: [...document.querySelectorAll('.vl-stat-card')].map(text),
       badges: [...document.querySelectorAll('.vl-sync-badge')].map(text),
       rows: [...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')].map((r) => [...r.cells].map(text)),
       empty: text(document.querySelector('.ant-table-placeholder')),
       footer: text(document.querySelector('.vl-dash-footer')),
     };`,
  );

const toggleTheme = (app) => click(app, '.vl-header-right button[aria-label$="主题"], .vl-header-right button[aria-label="跟随系统"]');

async function darkTheme(app) {
  // light → system → dark
  for (let i = 0; i < 2; i++) await toggleTheme(app);
  await until(app, `document.documentElement.dataset.theme === 'dark' && document.querySelector('button[aria-label="暗色主题"]')`, 'dark theme');
}

test('pages: dashboard on an empty database', async (t) => {
  const app = await startPages(t);
  await until(app, `document.querySelectorAll('.vl-sync-badge').length === 3 && !document.querySelector('.ant-spin-spinning')`, 'loaded');
  await settle(500);
  const d = await dashboard(app);
  assert.deepEqual(d, {
    subtitle: '跨 0 个店铺 · 0 个站点聚合 · 数据待同步',
    cards: ['总销售额 GMV $0 待同步', '净利润（扣全部费用） $0 待同步', '广告花费 $0 待同步', '平均 ACOS 0.0% 待同步'],
    badges: [
      '财务: 未同步（接入店铺后开始拉取） 勿用于决策',
      '订单: 未同步（接入店铺后开始拉取） 勿用于决策',
      '广告: 未同步（接入店铺后开始拉取） 勿用于决策',
    ],
    rows: [],
    empty: '暂无店铺，去店铺中心添加授权',
    footer: null,
  });
  assert.equal((await app.pageText()).includes('暂无趋势数据（待同步 · T44）'), true);

  await click(app, '.vl-dash-header button');
  await waitToast(app, '数据同步将在接入 SP-API 后开放（T44）');

  await shoot(t, app, 'empty-light');
  await darkTheme(app);
  await shoot(t, app, 'empty-dark');
});

test('pages: dashboard counts, money, sync badges and one row per store', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  const seeded = await ok(app, 'seed_demo_data');
  assert.equal(seeded.stores, 3);
  const stores = await ok(app, 'list_stores');
  const marketplaces = new Set(stores.map((s) => s.marketplaceId)).size;

  await reload(app);
  await until(app, `document.querySelectorAll('.ant-table-tbody tr[data-row-key]').length === 3`, 'three rows');
  let d = await dashboard(app);
  assert.equal(d.subtitle, `跨 3 个店铺 · ${marketplaces} 个站点聚合 · 数据待同步`);
  assert.deepEqual(
    d.rows.map((r) => r[0]),
    stores.map((s) => `${s.displayName} ${s.countryCode} · ${s.marketplaceName}`),
  );
  for (const [i, s] of stores.entries()) {
    assert.equal(d.rows[i][1], s.groupName ?? '—');
    assert.deepEqual(d.rows[i].slice(2), ['$0', '$0', '0.0%', ...(s.status === 'active' ? ['良好', '正常'] : d.rows[i].slice(5))]);
  }
  await shoot(t, app, 'seeded-light');
  await darkTheme(app);
  await shoot(t, app, 'seeded-dark');

  // Settlements arrive, one store is paused and another closed, and the sync jobs report.
  const [a, b, c] = stores.map((s) => s.id);
  await sql(
    home,
    `INSERT INTO settlement (id, store_id, natural_key, amount, currency) VALUES
       ('e1', '${a}', 'k1', 1000.25, 'USD'), ('e2', '${a}', 'k2', 234.35, 'USD'), ('e3', '${b}', 'k3', -12, 'EUR');
     UPDATE store SET status = 'paused' WHERE id = '${b}';
     UPDATE store SET status = 'closed' WHERE id = '${c}';
     INSERT INTO sync_job (id, job_type, status, last_run_at, window_start, window_end, attempts, updated_at) VALUES
       ('j1', 'finances', 'success', '2025-03-01 08:00:00', '2025-02-01', '2025-02-28', 0, '2099-01-01');
     INSERT INTO sync_job (id, job_type, status, attempts, last_error, updated_at) VALUES
       ('j2', 'orders', 'failed', 3, 'HTTP 429 Too Many Requests', '2099-01-01'),
       ('j3', 'ads', 'running', 0, NULL, '2099-01-01');`,
  );
  await reload(app);
  await until(app, `document.querySelector('.vl-dash-footer')`, 'the footer of settled data');
  await until(app, `document.querySelectorAll('.vl-sync-badge')[2]?.innerText.includes('同步中')`, 'badges');
  d = await dashboard(app);
  assert.equal(d.subtitle, `跨 3 个店铺 · ${marketplaces} 个站点聚合`);
  assert.deepEqual(d.cards, ['总销售额 GMV $1,235', '净利润（扣全部费用） $0', '广告花费 $0', '平均 ACOS 0.0%']);
  assert.deepEqual(d.badges, [
    '财务: 最后同步 2025-03-01 08:00:00 · 覆盖 2025-02-01 ~ 2025-02-28 可用于决策',
    '订单: 同步失败 · 已重试 3 次 勿用于决策',
    '广告: 同步中… 勿用于决策',
  ]);
  assert.deepEqual(d.rows.map((r) => r.slice(2)), [
    ['$1,235', '$0', '0.0%', '良好', '正常'],
    ['-$12', '$0', '0.0%', '注意', '暂停'],
    ['$0', '$0', '0.0%', '失效', '已撤销'],
  ]);
  assert.equal(d.footer, '指标随同步实时更新');
  const colours = await exec(
    app,
    `const row = document.querySelectorAll('.ant-table-tbody tr[data-row-key]')[1];
     return [row.cells[3].querySelector('span').style.color, row.cells[5].querySelector('span').style.color];`,
  );
  assert.deepEqual(colours, ['var(--success)', 'var(--warning)']);

  // The last error shows when the pointer rests on its badge.
  await exec(app, `document.querySelectorAll('.vl-sync-badge')[1].dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));`);
  await waitText(app, 'HTTP 429 Too Many Requests');
  await shoot(t, app, 'synced-light');
  await darkTheme(app);
  await shoot(t, app, 'synced-dark');
});

test('pages: a failing dashboard command shows its message and keeps the empty state', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'seed_demo_data');
  await sql(home, 'DROP TABLE settlement;');
  const failure = await app.invoke('dashboard_summary');
  assert.equal(failure.ok, false);
  assert.equal(failure.error.code, 'DATABASE_ERROR');

  await reload(app);
  await waitToast(app, failure.error.message);
  assert.ok(failure.error.message.startsWith('数据库错误: '), failure.error.message);
  await settle(300);
  const d = await dashboard(app);
  assert.equal(d.subtitle, '跨 0 个店铺 · 0 个站点聚合 · 数据待同步');
  assert.deepEqual(d.cards.map((c) => c.split(' ').slice(-2).join(' ')), ['$0 待同步', '$0 待同步', '$0 待同步', '0.0% 待同步']);
  assert.equal(d.empty, '暂无店铺，去店铺中心添加授权');
});

/** Cards and badges per row, card heights and whether a label is cut or wrapped. */
const layout = (app) =>
  exec(
    app,
    `const rows = (els) => new Set(els.map((e) => Math.round(e.getBoundingClientRect().top))).size;
     const cards = [...document.querySelectorAll('.vl-stat-card')];
     const labels = [...document.querySelectorAll('.vl-stat-label')];
     const badges = [...document.querySelectorAll('.vl-sync-badge')];
     return {
       cardsPerRow: cards.length / rows(cards),
       cardHeights: new Set(cards.map((c) => Math.round(c.getBoundingClientRect().height))).size,
       labelsCut: labels.filter((l) => l.scrollWidth > l.clientWidth).map((l) => l.innerText),
       labelsWrapped: labels.filter((l) => l.getClientRects().length > 1 || l.getBoundingClientRect().height > 24).map((l) => l.innerText),
       badgeRows: rows(badges),
       badgeRim: getComputedStyle(badges[0]).borderTopStyle,
     };`,
  );

test('pages: dashboard cards and badges reflow with the window; a store change reloads the page at once', async (t) => {
  const app = await startPages(t);
  await until(app, `document.querySelectorAll('.vl-sync-badge').length === 3 && !document.querySelector('.ant-spin-spinning')`, 'loaded');
  const cases = [
    // window, theme, cards a row, badge rows (below 1200 px the sidebar is folded to its rail)
    [[1330, 830], 'light', 4, 1],
    [[1100, 760], 'light', 2, 1],
    [[1000, 700], 'dark', 2, 2],
    [[900, 600], 'dark', 2, 2],
    [[1330, 830], 'dark', 4, 1],
  ];
  for (const [[w, h], theme, perRow, badgeRows] of cases) {
    await setTheme(app, theme);
    await resizeWindow(app, w, h);
    const l = await layout(app);
    const where = `${w}×${h} ${theme}`;
    assert.equal(l.cardsPerRow, perRow, where);
    assert.equal(l.cardHeights, 1, `${where}: cards of one height`);
    assert.deepEqual(l.labelsWrapped, [], where);
    if (w >= 1330) assert.deepEqual(l.labelsCut, [], where);
    assert.equal(l.badgeRows, badgeRows, where);
    assert.equal(l.badgeRim, 'solid', `${where}: badges stand apart from the page`);
    await shoot(t, app, `layout-${w}x${h}-${theme}`);
  }

  // A new store shows at once: the page hears vl:stores-changed.
  await addStore(app, '美国主店', 'ATVPDKIKX0DER');
  await settle(300);
  assert.match(await exec(app, `return document.querySelector('.vl-dash-subtitle').innerText;`), /跨 0 个店铺/);
  await exec(app, `window.dispatchEvent(new Event('vl:stores-changed'));`);
  await waitText(app, '跨 1 个店铺 · 1 个站点聚合');
  await until(app, `document.querySelectorAll('.ant-table-tbody tr[data-row-key]').length === 1`, 'the new row');
});
