// The monitor page in the real program: empty database, demo alerts, alerts
// written beside the program with vlcall and sqlite3, case opening, the row
// menu with the storefront link, and failing commands. Leaves screenshots of
// both themes at the smallest and the default window size under artifacts/.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import { breakTable, chooseOption, click, clickText, doubleClick, exec, goTo, ok, okVlcall, popupSettled, reload, resizeWindow, rightClick, setTheme, settle, shoot, shootSizes, sql, startPages, until, waitNoText, waitText, waitToast } from './pages-support.mjs';

const CARD_LABELS = ['跟卖', '账户健康', 'Listing 压制', '竞品降价', '价格'];

const monitor = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     const tagColour = (e) => e ? ['error', 'warning', 'blue'].find((c) => e.classList.contains('ant-tag-' + c)) || 'default' : null;
     return {
       cards: [...document.querySelectorAll('.vl-monitor-card')].map(text),
       rows: [...document.querySelectorAll('.vl-monitor-row')].map((r) => ({
         id: r.dataset.alertId,
         title: text(r.querySelector('.vl-monitor-row-title')),
         meta: text(r.querySelector('.vl-monitor-row-meta')),
         severity: text(r.querySelector('.vl-monitor-severity')) + ' ' + tagColour(r.querySelector('.vl-monitor-severity')),
         status: r.querySelector('button') ? 'button ' + text(r.querySelector('button')) : 'tag ' + text(r.querySelector('.vl-monitor-status')),
         icon: r.querySelector('.vl-monitor-row-icon svg').dataset.icon + ' ' + r.querySelector('.vl-monitor-row-icon svg').getAttribute('stroke'),
       })),
       empty: text(document.querySelector('.vl-monitor-empty')),
       loading: !!document.querySelector('.vl-monitor-loading'),
     };`,
  );

const cards = (counts) => CARD_LABELS.map((label, i) => `${label} ${counts[i]}`);

const loaded = (app) => until(app, `!document.querySelector('.vl-monitor-loading')`, 'the alerts loaded');

const rowCount = (app, n) => until(app, `document.querySelectorAll('.vl-monitor-row').length === ${n} && !document.querySelector('.vl-monitor-loading')`, `${n} alert rows`);

const menuItems = (app) =>
  exec(
    app,
    `return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')]
       .map((e) => e.innerText.trim() + (e.classList.contains('ant-dropdown-menu-item-disabled') ? ' (disabled)' : ''));`,
  );

const openMenu = async (app, alertId) => {
  // A menu reopened while the last one is still fading out stays unclickable.
  await until(app, `!document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden)')`, 'the last menu closed');
  await rightClick(app, `.vl-monitor-row[data-alert-id="${alertId}"] .vl-monitor-row-title`);
  await until(app, `document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')`, 'the row menu');
  return menuItems(app);
};

async function pickMenu(app, label) {
  await popupSettled(app);
  await click(app, `//li[contains(@class, 'ant-dropdown-menu-item')][normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true, timeout: 5000 });
  await settle(200);
}

const rowButton = (id) => `.vl-monitor-row[data-alert-id="${id}"] button`;

/** Sets the status filter ("全部" / "未处理") through the segmented control. */
async function statusFilter(app, label) {
  const item = `//*[contains(@class, 'vl-monitor-filters')]//label[contains(@class, 'ant-segmented-item')][normalize-space(.)=${JSON.stringify(label)}]`;
  const selected = `document.evaluate(${JSON.stringify(item)}, document, null, 9, null).singleNodeValue?.classList.contains('ant-segmented-item-selected')`;
  // A click that lands while the window is busy is sometimes lost; the selected mark tells.
  for (let attempt = 0; attempt < 3; attempt++) {
    await click(app, item, { xpath: true });
    if (await until(app, selected, `"${label}" selected`, 2000).catch(() => false)) return;
  }
  throw new Error(`could not select "${label}"`);
}

const pickStore = (app, label) => chooseOption(app, '.vl-monitor-store-select', label);

test('pages: monitor on an empty database', async (t) => {
  const app = await startPages(t);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/monitor');
  await waitText(app, '暂无告警，本地定时巡检接入后自动产出（待 T44）');
  const m = await monitor(app);
  assert.deepEqual(m, { cards: cards([0, 0, 0, 0, 0]), rows: [], empty: '暂无告警，本地定时巡检接入后自动产出（待 T44）', loading: false });
  assert.equal((await rec.last('list_stores')).text, '{"cmd":"list_stores","args":{}}');
  assert.equal((await rec.last('list_alerts')).text, '{"cmd":"list_alerts","args":{}}');
  const text = await app.pageText();
  for (const s of ['监控雷达', '跨店监控跟卖 / 价格 / BSR / Listing 压制 / 账户健康 · 桌面端本地定时，零云成本', '本地定时巡检（待 T44 调度）', '实时告警']) {
    assert.ok(text.includes(s), s);
  }
  const before = (await rec.all()).length;
  await clickText(app, '监控规则');
  await waitToast(app, '监控规则配置后续开放');
  assert.equal((await rec.all()).length, before, 'the rules button calls nothing');
  await shootSizes(t, app, 'empty');
});

test('pages: monitor lists the demo alerts, filters them and opens cases', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'seed_demo_data');
  const stores = await ok(app, 'list_stores');
  const expected = await ok(app, 'list_alerts', {});
  assert.equal(expected.length, 6);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/monitor');
  await rowCount(app, 6);

  let m = await monitor(app);
  assert.deepEqual(m.cards, cards([3, 0, 3, 0, 0]));
  const label = (id) => {
    const s = stores.find((x) => x.id === id);
    return `${s.displayName} · ${s.countryCode}`;
  };
  assert.deepEqual(
    m.rows.map((r) => [r.id, r.title, r.meta, r.severity, r.status]),
    expected.map((a) => [
      a.id,
      a.title,
      `${label(a.storeId)} · ${a.asin} · ${a.detectedAt}`,
      a.severity === 'high' ? '高 error' : '中 warning',
      'button 处理',
    ]),
  );
  assert.ok(m.rows.every((r) => r.icon === (r.title === '检测到跟卖' ? 'userX var(--danger)' : 'eyeOff var(--danger)')));
  await shoot(t, app, 'seeded-light');

  // Status filter: "未处理" asks for open alerts only, "全部" for every status.
  await rec.clear();
  await statusFilter(app, '未处理');
  assert.equal((await rec.last('list_alerts')).text, '{"cmd":"list_alerts","args":{"status":"open"}}');
  await rowCount(app, 6);
  const us = stores.find((s) => s.countryCode === 'US');
  await pickStore(app, `${us.displayName}（US）`);
  assert.equal((await rec.last('list_alerts', { count: 2 })).text, `{"cmd":"list_alerts","args":{"storeId":"${us.id}","status":"open"}}`);
  await rowCount(app, 2);
  assert.deepEqual((await monitor(app)).cards, cards([1, 0, 1, 0, 0]));
  await pickStore(app, '全部店铺');
  await rowCount(app, 6);
  assert.equal((await rec.last('list_alerts', { count: 3 })).text, '{"cmd":"list_alerts","args":{"status":"open"}}');

  // "处理" under "未处理": the alert leaves and its card drops by one.
  const first = expected[0];
  await rec.clear();
  await click(app, rowButton(first.id));
  await waitToast(app, '已开案，进入案件处理流');
  assert.equal((await rec.last('open_alert_case')).text, `{"cmd":"open_alert_case","args":{"alertId":"${first.id}"}}`);
  await rowCount(app, 5);
  m = await monitor(app);
  assert.equal(m.rows.some((r) => r.id === first.id), false);
  assert.deepEqual(m.cards, first.alertType === 'hijack' ? cards([2, 0, 3, 0, 0]) : cards([3, 0, 2, 0, 0]));

  // A double click makes exactly one case.
  const second = expected[1];
  await doubleClick(app, rowButton(second.id));
  await rowCount(app, 4);
  assert.equal((await rec.calls('open_alert_case')).filter((c) => c.args.alertId === second.id).length, 1);
  const cases = await ok(app, 'list_alert_cases', {});
  assert.deepEqual(cases.map((c) => c.alertId).sort(), [first.id, second.id].sort());

  // Under "全部" the handled alerts stay, tagged "处理中".
  await statusFilter(app, '全部');
  assert.equal((await rec.last('list_alerts', { count: 3 })).text, '{"cmd":"list_alerts","args":{}}');
  await rowCount(app, 6);
  m = await monitor(app);
  assert.deepEqual(
    m.rows.filter((r) => r.status === 'tag 处理中').map((r) => r.id).sort(),
    [first.id, second.id].sort(),
  );
  await setTheme(app, 'dark');
  await shoot(t, app, 'seeded-dark');
  await resizeWindow(app, 900, 600);
  await shoot(t, app, 'seeded-dark-900x600');
  await setTheme(app, 'light');
  await shoot(t, app, 'seeded-light-900x600');
});

test('pages: monitor rows of odd alerts, the row menu, links and failures', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await t.launchDriven(home, { env: urls.env });
  await ok(app, 'set_config', { key: 'onboarding_seen', value: '1' });
  // Every role sees the whole page: run this one as the viewer.
  await ok(app, 'set_current_role', { role: 'viewer' });
  await ok(app, 'seed_demo_data');
  const stores = await ok(app, 'list_stores');
  const [us, de, jp] = ['US', 'DE', 'JP'].map((c) => stores.find((s) => s.countryCode === c));

  const fixture = async (input, detectedAt) => {
    const id = await okVlcall(home, 'create_alert', { input });
    await sql(home, `UPDATE monitor_alert SET detected_at = '${detectedAt}' WHERE id = '${id}';`);
    return id;
  };
  const inventory = await fixture({ storeId: de.id, alertType: 'inventory', severity: 'critical', asin: 'B0FIX0001', title: '库存告急' }, '2099-01-06 10:00:00');
  const noAsin = await fixture({ storeId: us.id, alertType: 'account_health', severity: 'warning', title: '账户健康分下降' }, '2099-01-05 10:00:00');
  const ignored = await fixture({ storeId: us.id, alertType: 'competitor', severity: 'info', asin: 'B0FIX0002', title: '竞品降价 12%' }, '2099-01-04 10:00:00');
  await okVlcall(home, 'set_alert_status', { id: ignored, status: 'ignored' });
  const gone = await fixture({ storeId: jp.id, alertType: 'price', severity: 'urgent', asin: 'B0FIX0003', title: '价格异常' }, '2099-01-03 10:00:00');
  await okVlcall(home, 'delete_store', { id: jp.id });
  const later = await fixture({ storeId: us.id, alertType: 'hijack', title: '又一个跟卖' }, '2099-01-02 10:00:00');

  await reload(app);
  await waitText(app, '多店聚合驾驶舱', 20000);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/monitor');
  await rowCount(app, 11);
  const m = await monitor(app);
  assert.deepEqual(m.cards, cards([4, 1, 3, 1, 1]));
  const row = (id) => m.rows.find((r) => r.id === id);
  assert.deepEqual(m.rows.slice(0, 5).map((r) => r.id), [inventory, noAsin, ignored, gone, later]);
  assert.deepEqual(row(inventory), {
    id: inventory,
    title: '库存告急',
    meta: `${de.displayName} · DE · B0FIX0001 · 2099-01-06 10:00:00`,
    severity: '高 error',
    status: 'button 处理',
    icon: 'tag var(--accent)',
  });
  assert.equal(row(noAsin).meta, `${us.displayName} · US · 2099-01-05 10:00:00`);
  assert.equal(row(noAsin).severity, '中 warning');
  assert.equal(row(noAsin).icon, 'heartPulse var(--warning)');
  assert.deepEqual([row(ignored).severity, row(ignored).status], ['低 blue', 'tag ignored']);
  assert.deepEqual([row(gone).meta, row(gone).severity], [`${jp.id} · B0FIX0003 · 2099-01-03 10:00:00`, '低 blue']);
  assert.equal(row(later).severity, '中 warning', 'a missing severity is stored as "warning"');

  // Row menus.
  assert.deepEqual(await openMenu(app, noAsin), ['处理（开案）', '复制标题']);
  await pickMenu(app, '复制标题');
  await waitToast(app, '已复制标题');
  assert.deepEqual(await openMenu(app, ignored), ['复制标题', '复制 ASIN', '在亚马逊查看']);
  await pickMenu(app, '复制 ASIN');
  await waitToast(app, '已复制ASIN');
  await openMenu(app, ignored);
  await pickMenu(app, '在亚马逊查看');
  assert.deepEqual(await urls.waitFor(1), ['https://www.amazon.com/dp/B0FIX0002']);
  await openMenu(app, inventory);
  await pickMenu(app, '在亚马逊查看');
  await openMenu(app, gone);
  await pickMenu(app, '在亚马逊查看');
  assert.deepEqual(await urls.waitFor(3), [
    'https://www.amazon.com/dp/B0FIX0002',
    'https://www.amazon.de/dp/B0FIX0001',
    'https://www.amazon.com/dp/B0FIX0003',
  ]);

  // "处理（开案）" from the menu, as the viewer.
  assert.deepEqual(await openMenu(app, inventory), ['处理（开案）', '复制标题', '复制 ASIN', '在亚马逊查看']);
  await pickMenu(app, '处理（开案）');
  await waitToast(app, '已开案，进入案件处理流');
  assert.equal((await rec.last('open_alert_case')).text, `{"cmd":"open_alert_case","args":{"alertId":"${inventory}"}}`);
  await until(app, `document.querySelector('.vl-monitor-row[data-alert-id="${inventory}"] .vl-monitor-status')?.innerText === '处理中'`, 'the handled alert tagged');

  // An alert deleted meanwhile.
  await sql(home, `DELETE FROM monitor_alert WHERE id = '${later}';`);
  await click(app, rowButton(later));
  await waitToast(app, `未找到: 告警 ${later} 不存在`);
  assert.ok(await exec(app, `return !!document.querySelector('.vl-monitor-row[data-alert-id="${later}"]');`), 'no reload after a failure');

  // A failing list keeps the rows shown.
  const undo = await breakTable(home, 'monitor_alert');
  const failure = await app.invoke('list_alerts', {});
  await statusFilter(app, '未处理');
  await waitToast(app, failure.error.message);
  assert.ok(failure.error.message.startsWith('数据库错误: '), failure.error.message);
  await loaded(app);
  assert.equal((await monitor(app)).rows.length, 11);
  await undo();

  // A failing store list: the select offers "全部店铺" only and rows show store ids.
  const undoStores = await breakTable(home, 'store');
  const storeFailure = await app.invoke('list_stores', {});
  await goTo(app, '/');
  await waitText(app, '多店聚合驾驶舱');
  await goTo(app, '/monitor');
  await waitToast(app, storeFailure.error.message);
  await rowCount(app, 10);
  assert.equal((await monitor(app)).rows.find((r) => r.id === noAsin).meta, `${us.id} · 2099-01-05 10:00:00`);
  await click(app, '.vl-monitor-store-select');
  await until(app, `document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden)')`, 'the store options');
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option')].map((e) => e.innerText.trim());`),
    ['全部店铺'],
  );
  await undoStores();
}, { timeout: 180000 });

test('pages: monitor warns when the storefront link cannot be opened', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home, { failing: true });
  const app = await t.launchDriven(home, { env: urls.env });
  await ok(app, 'set_config', { key: 'onboarding_seen', value: '1' });
  await ok(app, 'seed_demo_data');
  await reload(app);
  await goTo(app, '/monitor');
  await rowCount(app, 6);
  const [first] = (await monitor(app)).rows;
  await openMenu(app, first.id);
  await pickMenu(app, '在亚马逊查看');
  await waitToast(app, '无法打开链接');
  await waitNoText(app, '在亚马逊查看');
});
