// The profit page in the real program: the active formula's banner and its
// tooltip, the empty table and totals, the export button per role, and the
// page without an active formula.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder } from '../lib/recorders.mjs';
import { click, exec, goTo, ok, okVlcall, reload, settle, shoot, shootSizes, sql, startPages, toasts, until, waitText, waitToast } from './pages-support.mjs';

const norm = `const t = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;`;

async function openProfit(app) {
  await goTo(app, '/profit');
  await waitText(app, '利润真相');
  await until(app, `document.querySelector('.vl-profit')`, 'the profit page');
  await settle(500);
}

const exportButton = '.vl-profit-actions button';

/** Hovers an element the way the pointer does (the tooltip opens on it). */
const hover = (app, selector) =>
  exec(app, `document.querySelector(${JSON.stringify(selector)}).dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));`);

const tooltip = (app, text) =>
  until(app, `[...document.querySelectorAll('.ant-tooltip:not(.ant-tooltip-hidden) .ant-tooltip-container, .ant-tooltip:not(.ant-tooltip-hidden) .ant-tooltip-inner')].some((e) => e.innerText.trim() === ${JSON.stringify(text)})`, `the tooltip "${text}"`);

test('pages: profit banner, empty totals, and export for boss', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  const formula = await ok(app, 'get_active_formula');
  await openProfit(app);
  await until(app, `document.querySelector('.vl-profit-formula')`, 'the formula banner');
  const view = await exec(
    app,
    `${norm}
     return {
       banner: t(document.querySelector('.vl-profit-formula')),
       cards: [...document.querySelectorAll('.vl-figure-card')].map(t),
       netColour: document.querySelectorAll('.vl-figure-card')[1].querySelector('.vl-figure-value').style.color,
       empty: t(document.querySelector('.ant-table-placeholder')),
     };`,
  );
  assert.deepEqual(view, {
    banner: `当前利润口径：${formula.name}（v1） 查看公式`,
    cards: ['总营收（折算 USD） $0', '净利润 $0', '综合利润率 0.0%', '亏损 SKU 0'],
    netColour: 'var(--success)',
    empty: '暂无利润数据，需先接入店铺并同步结算/订单（SP-API，待 T44）',
  });
  assert.equal(formula.version, 1);
  await hover(app, '.vl-profit-formula-link');
  await tooltip(app, formula.definition);
  await shootSizes(t, app, 'profit-empty');

  // Boss may export: an information toast and no command.
  const rec = await CallRecorder.install(app);
  await click(app, exportButton);
  await waitToast(app, '导出将在导出中心接入后开放（T43）');
  await settle(300);
  assert.deepEqual(await rec.all(), []);

  // With demo stores the store select lists them; still nothing in the table.
  await okVlcall(home, 'seed_demo_data');
  await reload(app);
  await openProfit(app);
  const stores = await ok(app, 'list_stores');
  await click(app, '.vl-profit-actions .ant-select');
  await until(app, `document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option').length === ${stores.length + 1}`, 'store options');
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option')].map((e) => e.title);`),
    ['全部店铺', ...stores.map((s) => `${s.displayName}（${s.countryCode}）`)],
  );
  await click(app, '.vl-profit-title');
  await until(app, `!document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden)')`, 'the options to close');
  await shootSizes(t, app, 'profit-seeded');
});

test('pages: profit export per role, and no banner without an active formula', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  for (const role of ['operator', 'advertiser', 'viewer', 'finance']) {
    await ok(app, 'set_current_role', { role });
    await reload(app);
    await openProfit(app);
    if (role === 'finance') {
      await click(app, exportButton);
      await waitToast(app, '导出将在导出中心接入后开放（T43）');
      continue;
    }
    const gate = await exec(
      app,
      `const b = document.querySelector(${JSON.stringify(exportButton)});
       const outer = b.parentElement.parentElement;
       return [getComputedStyle(outer).opacity, getComputedStyle(b.parentElement).pointerEvents, getComputedStyle(b).pointerEvents];`,
    );
    assert.deepEqual(gate, ['0.45', 'none', 'none'], role);
    // A real click on the faded button lands on its gate and does nothing.
    await app.session('POST', '/actions', {
      actions: [
        {
          type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', x: 0, y: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': await exec(app, `return document.querySelector(${JSON.stringify(exportButton)}).parentElement.parentElement;`).then((e) => e['element-6066-11e4-a52e-4f735466cecf']) } },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
    await tooltip(app, '当前角色无导出权限');
    await settle(500);
    assert.deepEqual(await toasts(app), [], role);
    if (role === 'viewer') await shoot(t, app, 'profit-export-denied');
  }

  await sql(home, 'UPDATE formula_version SET is_active = 0;');
  await reload(app);
  await openProfit(app);
  await waitToast(app, '无启用的利润口径');
  assert.equal(await exec(app, `return !!document.querySelector('.vl-profit-formula');`), false);
});
