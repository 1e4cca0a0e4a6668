// The pages at the smallest window and at 1330 × 830, light and dark, with
// the demo data and a store with a 60-character name: every table keeps its
// row actions in view without scrolling sideways, cuts long names with an
// ellipsis and gives them whole on hover, keeps its fixed column widths and
// never wraps a date or a number; model rows keep id, name, tags and icons
// apart; tile figures are never cut; select values show at least twelve
// characters; the store wizard keeps one height on every step.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import {
  addStore, chooseOption, click, clickMenuItem, clickText, exec, ok, openPage, resizeWindow, setTheme, settle, shoot, sql, startPages,
  until, waitText,
} from './pages-support.mjs';
import { LONG_NAME, PREFIX_WIDTH } from './layout-support.mjs';

const LONG_GROUP = '代运营客户甲的北美与欧洲站点合并管理分组（长名称）';

const SIZES = [
  [900, 600],
  [1330, 830],
];

// Route, its subtitle (the page is loaded), and a tab to show first.
const TABLE_PAGES = [
  ['/', '个站点聚合'],
  ['/stores', '管理所有授权店铺'],
  ['/products', '所有 ASIN/SKU 商品主数据'],
  ['/profit', '单 SKU 真实利润 = 售价'],
  ['/ppc', '跨店广告管理'],
  ['/inventory', '需求预测 + 备货周期'],
  ['/returns', '按 ASIN / 原因 / 站点'],
  ['/reimbursement', '自动发现丢失/损坏/费用差异'],
  ['/tax', '跨境多站点 VAT/GST/IOSS'],
  ['/customer', '跨店差评告警', '差评告警'],
  ['/customer', '跨店差评告警', '买家消息'],
  ['/mcp', '让 AI 客户端直接驱动'],
];

/** Every visible table of the page, measured against the window and its own scroll box. */
const tableFaults = (app) =>
  exec(
    app,
    `const W = innerWidth;
     const LONGS = [[${JSON.stringify(LONG_NAME.slice(0, 20))}, ${JSON.stringify(LONG_NAME)}], [${JSON.stringify(LONG_GROUP.slice(0, 12))}, ${JSON.stringify(LONG_GROUP)}]];
     const faults = [];
     const tables = [...document.querySelectorAll('.vl-content .ant-table-wrapper')].filter((t) => t.offsetParent !== null);
     const oneLine = (el) => {
       const range = document.createRange();
       range.selectNodeContents(el);
       const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.bottom)));
       return tops.size <= 1;
     };
     let rows = 0;
     for (const [n, t] of tables.entries()) {
       const view = (t.querySelector('.ant-table-content, .ant-table-body') || t).getBoundingClientRect();
       const heads = [...t.querySelectorAll('thead th')];
       const cols = [...t.querySelectorAll('colgroup')].shift();
       // Declared widths keep their width.
       if (cols) {
         const declared = [...cols.querySelectorAll('col')].map((c) => parseFloat(c.style.width) || 0);
         const shown = heads.filter((h) => !h.classList.contains('ant-table-selection-column'));
         declared.forEach((w, i) => {
           if (w && shown[i] && shown[i].getBoundingClientRect().width + 1 < w)
             faults.push('table ' + n + ' column "' + shown[i].innerText.trim() + '" is ' + Math.round(shown[i].getBoundingClientRect().width) + ' px, not ' + w);
         });
       }
       const actionAt = heads.findIndex((h) => h.innerText.trim() === '操作');
       for (const tr of t.querySelectorAll('tbody tr[data-row-key]')) {
         rows++;
         const cells = [...tr.cells];
         if (actionAt >= 0 && cells[actionAt]) {
           for (const b of cells[actionAt].querySelectorAll('button, a')) {
             const r = b.getBoundingClientRect();
             if (r.left < Math.max(0, view.left) - 0.5 || r.right > Math.min(W, view.right) + 0.5)
               faults.push('table ' + n + ' action "' + b.innerText.trim() + '" at ' + Math.round(r.left) + '–' + Math.round(r.right) + ' outside ' + Math.round(view.left) + '–' + Math.round(Math.min(W, view.right)));
           }
         }
         for (const td of cells) {
           const text = td.innerText.trim();
           if (/^(\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}(:\\d{2})?)?|[#$€£¥+-]*[\\d,.]+[%★]?( 天)?)$/.test(text) && !oneLine(td))
             faults.push('table ' + n + ' wraps "' + text + '"');
           const stars = [...td.querySelectorAll('.ant-rate-star')];
           if (stars.length && new Set(stars.map((s) => Math.round(s.getBoundingClientRect().top))).size > 1)
             faults.push('table ' + n + ' stacks its stars');
           for (const [LONG, whole] of LONGS) {
             if (!text.includes(LONG)) continue;
             const holder = [...td.querySelectorAll('*')].filter((e) => e.innerText && e.innerText.includes(LONG)).pop() || td;
             const titled = holder.closest('[title]');
             if (holder.scrollWidth <= holder.clientWidth || getComputedStyle(holder).textOverflow !== 'ellipsis')
               faults.push('table ' + n + ' shows "' + LONG + '…" uncut (' + holder.scrollWidth + ' in ' + holder.clientWidth + ')');
             if (!titled || !td.contains(titled) || !titled.getAttribute('title').includes(whole))
               faults.push('table ' + n + ' gives no whole "' + LONG + '…" on hover');
           }
         }
       }
     }
     return { tables: tables.length, rows, faults };`,
  );

async function showPage(app, [route, subtitle, tab]) {
  await openPage(app, route, subtitle);
  if (tab) {
    await clickText(app, tab);
    await settle(400);
  }
}

test('layout: every table keeps its actions in view, cuts long names, keeps fixed widths and never wraps figures', async (t) => {
  const app = await startPages(t);
  await ok(app, 'seed_demo_data');
  // The long store sits in a group with a long name.
  const groupId = await ok(app, 'create_store_group', { input: { name: LONG_GROUP } });
  const id = await ok(app, 'add_store_authorization', {
    input: { displayName: LONG_NAME, region: 'NA', marketplaceId: 'ATVPDKIKX0DER', currency: 'USD', groupId,
      lwaClientId: 'amzn1.application-oa2-client.e2e', lwaClientSecret: 'secret', refreshToken: 'Atzr|e2e' },
  });
  // The long store gets rows wherever a page lists a store's records.
  for (const s of await ok(app, 'list_stores', {}))
    await ok(app, 'add_review', { input: { storeId: s.id, asin: 'B0LONGNAME1', rating: 2, title: LONG_NAME, body: LONG_NAME, reviewer: 'R***' } });
  await exec(app, `window.dispatchEvent(new Event('vl:stores-changed'));`);
  const seen = {};
  const faults = {};
  for (const [w, h] of SIZES) {
    await resizeWindow(app, w, h);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      for (const page of TABLE_PAGES) {
        await showPage(app, page);
        const where = `${page[0]}${page[2] ? ' ' + page[2] : ''} ${w}×${h} ${theme}`;
        const r = await tableFaults(app);
        if (r.faults.length) faults[where] = r.faults;
        seen[page[0] + (page[2] || '')] = Math.max(seen[page[0] + (page[2] || '')] || 0, r.rows);
        await shoot(t, app, `table${page[0].replace(/\//g, '-')}${page[2] ? '-' + page[2] : ''}-${w}-${theme}`);
      }
    }
  }
  assert.deepEqual(faults, {});
  // The checks saw rows: the demo data fill every table but the profit and token tables.
  for (const [k, n] of Object.entries(seen)) if (k !== '/mcp' && k !== '/profit') assert.ok(n > 0, `${k}: no rows measured`);
  assert.ok(seen['/stores'] >= 4 && seen['/customer差评告警'] >= 1, JSON.stringify(seen));
}, { timeout: 600000 });

/** Boxes of a model row's parts and actions: overlaps, cut tags, the id's width. */
const modelRowFaults = (app) =>
  exec(
    app,
    `const faults = [];
     const box = (e) => e.getBoundingClientRect();
     const apart = (items, where) => {
       for (let i = 0; i < items.length; i++)
         for (let j = i + 1; j < items.length; j++) {
           const a = box(items[i][1]), b = box(items[j][1]);
           const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
           const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
           if (w > 0.5 && h > 0.5) faults.push(where + ': ' + items[i][0] + ' over ' + items[j][0] + ' by ' + Math.round(w) + ' px');
         }
     };
     const whole = (tag, where) => {
       if (tag.scrollWidth > tag.clientWidth + 0.5) faults.push(where + ': tag "' + tag.innerText + '" cut');
     };
     const cutWell = (e, where) => {
       const s = getComputedStyle(e);
       if (e.scrollWidth > e.clientWidth + 0.5 && (s.textOverflow !== 'ellipsis' || e.getAttribute('title') !== e.innerText))
         faults.push(where + ': "' + e.innerText + '" cut without an ellipsis and its title');
     };
     let idCut = false;
     for (const [n, row] of document.querySelectorAll('.vl-model-row').entries()) {
       const where = 'row ' + n;
       const rowBox = box(row);
       const id = row.querySelector('.vl-model-id');
       const name = row.querySelector('.vl-model-display');
       const tags = [...row.querySelectorAll('.vl-model-main .ant-tag')];
       const acts = [...row.querySelectorAll('.ant-list-item-action button, .ant-list-item-action .ant-switch')];
       const items = [['id', id], ...(name ? [['name', name]] : []), ...tags.map((t) => ['tag ' + t.innerText, t]), ...acts.map((a, i) => ['action ' + i, a])];
       apart(items, where);
       for (const [k, e] of items) {
         const r = box(e);
         if (r.left < rowBox.left - 0.5 || r.right > rowBox.right + 0.5) faults.push(where + ': ' + k + ' outside its row');
       }
       if (box(id).width < 24) faults.push(where + ': the id is ' + Math.round(box(id).width) + ' px wide');
       tags.forEach((t) => whole(t, where));
       cutWell(id, where);
       if (name) cutWell(name, where);
       idCut = idCut || id.scrollWidth > id.clientWidth;
     }
     for (const [n, head] of document.querySelectorAll('.vl-account-card > .ant-card-head').entries()) {
       const where = 'card ' + n;
       const tags = [...head.querySelectorAll('.vl-account-title .ant-tag')];
       const buttons = [...head.querySelectorAll('.ant-card-extra button')];
       const name = head.querySelector('.vl-account-name');
       apart([['name', name], ...tags.map((t) => ['tag ' + t.innerText, t]), ...buttons.map((b, i) => ['button ' + i, b])], where);
       tags.forEach((t) => whole(t, where));
       cutWell(name, where);
     }
     return { rows: document.querySelectorAll('.vl-model-row').length, idCut, faults };`,
  );

test('layout: model rows keep id, name, tags and icons apart; names give way with an ellipsis, tags never', async (t) => {
  const app = await startPages(t);
  const accountId = await ok(app, 'save_provider_account', {
    input: { name: '很长的服务商账号名称用于检验卡片标题在窄窗口下的省略效果 Anthropic Claude', protocol: 'openai', endpoint: 'https://api.example.com/v1', apiKey: 'sk-e2e', extra: '{"presetKey":"custom"}' },
  });
  const longId = await ok(app, 'save_ai_model', {
    input: { accountId, kind: 'chat', model: 'anthropic/claude-sonnet-4-6-extended-context-preview-2026-10-01', displayName: '很长的展示名用于检验模型行在窄窗口下的省略效果' },
  });
  await ok(app, 'set_default_ai_model', { id: longId });
  await ok(app, 'save_ai_model', { input: { accountId, kind: 'reasoning', model: 'o4-mini' } });
  for (const [w, h] of SIZES) {
    await resizeWindow(app, w, h);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      await openPage(app, '/settings', '模型配置');
      await clickText(app, '模型配置');
      await until(app, `document.querySelectorAll('.vl-model-row').length === 2`, 'the two model rows');
      await settle(300);
      const r = await modelRowFaults(app);
      assert.deepEqual(r.faults, [], `${w}×${h} ${theme}`);
      if (w === 900) assert.equal(r.idCut, true, 'the long id is cut at 900 px');
      await shoot(t, app, `models-${w}-${theme}`);
    }
  }
}, { timeout: 240000 });

/** Tile figures that do not fit their tile, and select values that show fewer than twelve characters. */
const cutValues = (app) =>
  exec(
    app,
    `${PREFIX_WIDTH}
     const faults = [];
     for (const v of document.querySelectorAll('.vl-content .vl-figure-value, .vl-content [class*="stat-value"]')) {
       if (v.offsetParent === null) continue;
       const tile = v.closest('.ant-card') || v.parentElement;
       const r = v.getBoundingClientRect(), t = tile.getBoundingClientRect();
       if (v.scrollWidth > v.clientWidth + 0.5 || r.right > t.right + 0.5 || r.left < t.left - 0.5)
         faults.push('figure "' + v.innerText + '" cut (' + v.scrollWidth + ' in ' + v.clientWidth + ')');
     }
     const ctx = document.createElement('canvas').getContext('2d');
     let selects = 0;
     for (const s of document.querySelectorAll('.vl-content .ant-select')) {
       if (s.offsetParent === null) continue;
       // The chosen value is the text at the start of the select's content box.
       const value = s.querySelector('.ant-select-content-has-value');
       const node = value && [...value.childNodes].find((n) => n.nodeType === 3 && n.data.trim());
       if (!node) continue;
       selects++;
       const text = node.data.trim();
       const vs = getComputedStyle(value);
       ctx.font = vs.fontStyle + ' ' + vs.fontWeight + ' ' + vs.fontSize + ' ' + vs.fontFamily;
       const need = vlPrefixWidth(value, 12) + ([...text].length > 12 ? ctx.measureText('…').width : 0);
       const range = document.createRange();
       range.selectNodeContents(node);
       const r = range.getBoundingClientRect();
       const box = value.getBoundingClientRect();
       const shown = Math.min(r.right, box.right - parseFloat(getComputedStyle(value).paddingRight)) - r.left;
       if (shown + 0.5 < need) faults.push('select "' + text + '" shows ' + Math.round(shown) + ' of the ' + Math.round(need) + ' px it needs');
     }
     return { faults, selects };`,
  );

test('layout: tile figures are never cut and select values keep twelve characters, on every page', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'seed_demo_data');
  await addStore(app, LONG_NAME, 'ATVPDKIKX0DER');
  const [p] = await ok(app, 'list_products', {});
  await sql(home, `UPDATE product SET bsr = 1234567, units_sold = 123456 WHERE id = '${p.id}';`);
  const detail = [`/products/${encodeURIComponent(p.asin)}?store=${encodeURIComponent(p.storeId)}`, '返回商品中心'];
  const pages = [...TABLE_PAGES.filter(([, , tab]) => !tab), ['/customer', '跨店差评告警'], ['/listing', '输入产品信息 / 竞品 ASIN'], ['/monitor', '跨店监控跟卖'], detail];
  const faults = {};
  for (const [w, h] of SIZES) {
    await resizeWindow(app, w, h);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      for (const page of pages) {
        await showPage(app, page);
        // The listing page's selects show the longest locale and the long store.
        if (page[0] === '/listing') {
          await chooseOption(app, '.vl-listing-locale', '英国 UK（英语）');
          await chooseOption(app, '.vl-listing-store', `${LONG_NAME}（US）`);
        }
        if (page[0] === '/customer') await chooseOption(app, '.vl-customer-store-select', `${LONG_NAME}（US）`);
        const { faults: f, selects } = await cutValues(app);
        if (f.length) faults[`${page[0]} ${w}×${h} ${theme}`] = f;
        if (page[0] === '/listing') assert.equal(selects, 2, 'both listing selects measured');
        if (page === detail || page[0] === '/listing') await shoot(t, app, `values${page === detail ? '-detail' : '-listing'}-${w}-${theme}`);
      }
    }
  }
  assert.deepEqual(faults, {});
}, { timeout: 600000 });

test('layout: the store wizard keeps one height and its buttons stay put on every step', async (t) => {
  const app = await startPages(t);
  for (const [w, h] of SIZES) {
    await resizeWindow(app, w, h);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      await click(app, '[data-tour="help"] button');
      await clickMenuItem(app, '接入亚马逊店铺');
      await waitText(app, '接入前请确认');
      await settle(600);
      const steps = [];
      for (let i = 0; i < 4; i++) {
        if (i > 0) {
          await clickText(app, '下一步');
          await settle(400);
        }
        // The dialog zooms in when it opens: measure once its box holds still.
        let last = null;
        for (let k = 0; k < 20; k++) {
          const now = await exec(app, `return JSON.stringify(document.querySelector('.vl-wizard .ant-modal-container').getBoundingClientRect());`);
          if (now === last) break;
          last = now;
          await settle(150);
        }
        steps.push(await exec(app, `const m = document.querySelector('.vl-wizard .ant-modal-container').getBoundingClientRect();
          const f = document.querySelector('.vl-wizard .ant-modal-footer').getBoundingClientRect();
          const b = document.querySelector('.vl-wizard .ant-modal-body');
          return { height: Math.round(m.height), footer: Math.round(f.top), inside: m.bottom <= innerHeight, scrolls: b.scrollHeight > b.clientHeight + 1 };`));
        await shoot(t, app, `wizard-${w}-${theme}-step${i + 1}`);
      }
      const where = `${w}×${h} ${theme} ${JSON.stringify(steps)}`;
      assert.equal(new Set(steps.map((s) => s.height)).size, 1, where);
      assert.equal(new Set(steps.map((s) => s.footer)).size, 1, where);
      assert.ok(steps.every((s) => s.inside), where);
      // A window of ordinary height shows every step whole.
      if (h >= 830) assert.ok(steps.every((s) => !s.scrolls), where);
      await exec(app, `document.querySelector('.vl-wizard .ant-modal-close').click();`);
      await until(app, `!document.querySelector('.vl-wizard .ant-modal-container') || document.querySelector('.vl-wizard').offsetParent === null`, 'the wizard to close');
      await settle(400);
    }
  }
}, { timeout: 240000 });
