// The pages by keyboard alone, with real key presses: confirmations of
// anything destructive open on 取消 and Enter there sends nothing; Enter in a
// single-line field of a dialog sends what its primary button sends; the
// once-shown token survives Escape; rows, row menus, links and tooltip
// triggers are reached with Tab and worked with Enter, the context-menu key,
// Shift+F10, the arrows and Escape.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import { sh, waitFor } from '../lib/x11.mjs';
import {
  click,
  clickMenuItem,
  clickText,
  exec,
  ok,
  openPage,
  rightClick,
  settle,
  startPages,
  typeInto,
  until,
  waitText,
} from './pages-support.mjs';

const KEY = {
  enter: '\uE007',
  escape: '\uE00C',
  tab: '\uE004',
  shift: '\uE008',
  f10: '\uE03A',
  down: '\uE015',
  backspace: '\uE003',
  control: '\uE009',
};

/** Presses the keys together (a chord), as WebDriver key actions. */
async function press(app, ...chord) {
  const down = chord.map((value) => ({ type: 'keyDown', value }));
  const up = [...chord].reverse().map((value) => ({ type: 'keyUp', value }));
  await app.session('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }] });
  await app.session('DELETE', '/actions');
}

/** The focused element, described. */
const active = (app) =>
  exec(
    app,
    `const e = document.activeElement;
     if (!e || e === document.body) return null;
     return {
       text: (e.innerText || '').replace(/\\s+/g, ''),
       tag: e.tagName,
       danger: e.classList.contains('ant-btn-dangerous'),
       primary: e.classList.contains('ant-btn-primary'),
       inConfirm: !!e.closest('.ant-modal-confirm, .ant-popconfirm'),
       rowKey: e.getAttribute('data-row-key'),
       menuItem: e.getAttribute('role') === 'menuitem',
       placeholder: e.getAttribute('placeholder'),
     };`,
  );

const waitActive = (app, test, what) =>
  waitFor(async () => {
    const a = await active(app);
    return a && test(a) ? a : null;
  }, { what, interval: 150 });

// The open confirmation: a confirm dialog or a pop-up confirmation.
const OPEN_CONFIRM = `[...document.querySelectorAll('.ant-modal-confirm, .ant-popconfirm')].find((c) => c.offsetParent !== null && !/-hidden\\b/.test(c.className) && !c.closest('.ant-popover-hidden'))`;
const confirmTitle = (app) =>
  exec(app, `const c = ${OPEN_CONFIRM}; return c ? c.querySelector('.ant-modal-confirm-title, .ant-popconfirm-title').innerText.trim() : null;`);

const dialogOpen = (app, title) =>
  exec(
    app,
    `return [...document.querySelectorAll('.ant-modal')].some((m) => m.offsetParent !== null && m.querySelector('.ant-modal-title')?.innerText.trim() === ${JSON.stringify(title)});`,
  );
const waitDialog = (app, title) => until(app, `([...document.querySelectorAll('.ant-modal-wrap')].some((w) => getComputedStyle(w).display !== 'none' && w.querySelector('.ant-modal-title')?.innerText.trim() === ${JSON.stringify(title)} && !/-(enter|appear)/.test(w.querySelector('.ant-modal').className)))`, `the dialog ${title}`);
const waitDialogGone = (app, title) =>
  until(
    app,
    `![...document.querySelectorAll('.ant-modal-wrap')].some((w) => getComputedStyle(w).display !== 'none' && w.querySelector('.ant-modal-title')?.innerText.trim() === ${JSON.stringify(title)})`,
    `the dialog ${title} to close`,
  );

/** The program with demo data, a backup, a token and a provider account with one model. */
async function startWithEverything(t, opts) {
  const app = await startPages(t, opts);
  await ok(app, 'seed_demo_data');
  await ok(app, 'backup_database', {});
  await ok(app, 'issue_mcp_token', { name: 'keyboard', capabilities: ['list_stores'] });
  const accountId = await ok(app, 'save_provider_account', {
    input: { name: '键盘服务商', protocol: 'openai', endpoint: 'http://127.0.0.1:9/v1', apiKey: 'sk-keyboard', extra: '{"presetKey":"custom"}' },
  });
  await ok(app, 'save_ai_model', { input: { accountId, kind: 'chat', model: 'kb-model' } });
  return app;
}

async function openSettingsTab(app, tab) {
  await openPage(app, '/settings', '通用');
  await clickText(app, tab);
  await settle(400);
}

// Every confirmation of a delete, a clear, a restore or a revoke.
const CONFIRMATIONS = [
  {
    name: 'store row menu: 删除店铺',
    go: (app) => openPage(app, '/stores', '管理所有授权店铺'),
    open: async (app) => {
      await rightClick(app, '.ant-table-tbody tr[data-row-key] td:nth-child(2)');
      await clickMenuItem(app, '删除店铺');
    },
    title: /^确认删除店铺「.+」？$/,
    cmd: 'delete_store',
  },
  {
    name: 'store table: 删除',
    go: (app) => openPage(app, '/stores', '管理所有授权店铺'),
    open: (app) => click(app, '.ant-table-tbody tr[data-row-key] td:last-child .ant-btn-dangerous'),
    title: /^确认删除该店铺？$/,
    cmd: 'delete_store',
    focusBack: '删除',
  },
  {
    name: 'backup: 删除',
    go: (app) => openSettingsTab(app, '数据与同步'),
    open: (app) => click(app, '.vl-backup-item .ant-btn-dangerous'),
    title: /^删除该备份？$/,
    cmd: 'delete_backup',
  },
  {
    name: 'backup: 恢复',
    go: (app) => openSettingsTab(app, '数据与同步'),
    open: (app) => click(app, '.vl-backup-item button:not(.ant-btn-dangerous)'),
    title: /^从备份恢复？$/,
    cmd: 'restore_database',
  },
  {
    name: '清除演示数据',
    go: (app) => openSettingsTab(app, '数据与同步'),
    open: (app) => clickText(app, '清除演示数据'),
    title: /^清除演示数据？$/,
    cmd: 'clear_demo_data',
  },
  {
    name: 'MCP: 吊销',
    go: (app) => openPage(app, '/mcp', '仅 stdio'),
    open: (app) => click(app, '.vl-mcp-tokens .ant-table-tbody tr[data-row-key] button'),
    title: /^确认吊销该 token？$/,
    cmd: 'revoke_mcp_token',
    focusBack: '吊销',
  },
  {
    name: 'models: 删除账号',
    go: (app) => openSettingsTab(app, '模型配置'),
    open: (app) => click(app, '.vl-account-card button[aria-label="删除账号"]'),
    title: /^删除服务商「键盘服务商」？$/,
    cmd: 'delete_provider_account',
  },
  {
    name: 'models: 删除模型',
    go: (app) => openSettingsTab(app, '模型配置'),
    open: (app) => click(app, '.vl-model-row button[aria-label="删除模型"]'),
    title: /^删除模型「kb-model」？$/,
    cmd: 'delete_ai_model',
  },
];

test('keyboard: every destructive confirmation opens on 取消, and Enter there sends nothing', async (t) => {
  const app = await startWithEverything(t);
  const rec = await CallRecorder.install(app);
  for (const c of CONFIRMATIONS) {
    await c.go(app);
    await rec.clear();
    await c.open(app);
    await waitFor(async () => c.title.test((await confirmTitle(app)) ?? ''), { what: `${c.name}: the confirmation` });
    const focus = await waitActive(app, (a) => a.inConfirm, `${c.name}: focus in the confirmation`);
    assert.deepEqual([focus.tag, focus.text, focus.danger, focus.primary], ['BUTTON', '取消', false, false], c.name);

    await press(app, KEY.enter);
    await until(app, `!(${OPEN_CONFIRM})`, `${c.name}: the confirmation to close`);
    await settle(500);
    assert.deepEqual(await rec.calls(c.cmd), [], `${c.name}: nothing sent`);
    if (c.focusBack) {
      // The pop-up gives the focus back to the button that opened it.
      const back = await waitActive(app, (a) => !a.inConfirm, `${c.name}: focus back`);
      assert.equal(back.text, c.focusBack, c.name);
    }
  }
  // Everything is still there.
  assert.equal((await ok(app, 'list_stores', {})).length, 3);
  assert.equal((await ok(app, 'list_backups')).length, 1);
  assert.equal(await ok(app, 'is_demo_seeded'), true);
  assert.deepEqual((await ok(app, 'list_mcp_tokens')).map((x) => x.revoked), [false]);
  assert.equal((await ok(app, 'list_ai_models', {})).length, 1);
}, { timeout: 300000 });

const clearField = async (app, selector) => {
  await typeInto(app, selector, `${KEY.control}a${KEY.control}${KEY.backspace}`);
};

// Each dialog: how to open it, what to type (the same both times), the
// single-line field Enter is pressed in, and the command its button sends.
const DIALOGS = [
  {
    title: '新建分组',
    go: (app) => openPage(app, '/stores', '管理所有授权店铺'),
    open: (app) => clickText(app, '新建分组'),
    fill: (app) => typeInto(app, '.ant-modal input[placeholder="如 北美一组 / 代运营·客户A"]', '键盘组'),
    enterIn: '.ant-modal input[placeholder="如 北美一组 / 代运营·客户A"]',
    ok: '创建',
    cmd: 'create_store_group',
    // The same checks as the button: empty, the field message and nothing sent.
    emptyError: '请输入分组名',
  },
  {
    title: '编辑店铺',
    go: (app) => openPage(app, '/stores', '管理所有授权店铺'),
    open: (app) => click(app, '.ant-table-tbody tr[data-row-key] td:last-child button:not(.ant-btn-dangerous)'),
    fill: async (app) => {
      await clearField(app, '.ant-modal input[placeholder="USD / EUR / JPY"]');
      await typeInto(app, '.ant-modal input[placeholder="USD / EUR / JPY"]', 'EUR');
    },
    enterIn: '.ant-modal input[placeholder="USD / EUR / JPY"]',
    ok: '保存',
    cmd: 'update_store',
  },
  {
    title: '添加店铺授权',
    go: (app) => openPage(app, '/stores', '管理所有授权店铺'),
    open: (app) => clickText(app, '添加店铺授权'),
    fill: async (app) => {
      await typeInto(app, '.ant-modal input[placeholder="如：美国主店"]', '键盘店');
      // Enter in the marketplace select picks the option and submits nothing.
      await typeInto(app, '.ant-modal .ant-select input', '德国');
      await waitFor(() => exec(app, `return !!document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option-active');`), { what: 'the marketplace option' });
      await press(app, KEY.enter);
      await until(app, `document.querySelector('.ant-modal input[placeholder="NA / EU / FE"]').value === 'EU'`, 'the marketplace chosen');
      await typeInto(app, '.ant-modal input[placeholder^="amzn1.application-oa2-client"]', 'amzn1.application-oa2-client.kb');
      await typeInto(app, '.ant-modal .ant-input-password input[placeholder^="amzn1.oa2-cs"]', 'cs-secret');
      await typeInto(app, '.ant-modal .ant-input-password input[placeholder^="Atzr|"]', 'Atzr|kb');
    },
    enterIn: '.ant-modal .ant-input-password input[placeholder^="Atzr|"]',
    ok: '授权并保存',
    cmd: 'add_store_authorization',
    emptyError: '请输入店铺名',
  },
  {
    title: '录入差评',
    go: (app) => openPage(app, '/customer', '跨店差评告警'),
    open: (app) => clickText(app, '录入差评'),
    fill: async (app) => {
      await typeInto(app, '.vl-customer-review-dialog input[placeholder="ASIN"]', 'B0KEYBOARD');
      await typeInto(app, '.vl-customer-review-dialog input[placeholder="标题"]', '键盘标题');
      // Enter in the text area is a new line, not a submission.
      await typeInto(app, '.vl-customer-review-dialog textarea', `第一行${KEY.enter}第二行`);
    },
    enterIn: '.vl-customer-review-dialog input[placeholder="评价人（将自动脱敏）"]',
    ok: '录入',
    cmd: 'add_review',
    textArea: { selector: '.vl-customer-review-dialog textarea', value: '第一行\n第二行' },
  },
  {
    title: '录入买家消息',
    go: (app) => openPage(app, '/customer', '跨店差评告警'),
    open: async (app) => {
      await clickText(app, '买家消息');
      await clickText(app, '录入消息');
    },
    fill: async (app) => {
      await typeInto(app, '.vl-customer-message-dialog input[placeholder="买家（将自动脱敏，可填姓名/邮箱）"]', 'kb@example.com');
      await typeInto(app, '.vl-customer-message-dialog input[placeholder="主题"]', '键盘主题');
      await typeInto(app, '.vl-customer-message-dialog textarea', `正文${KEY.enter}下一行`);
    },
    enterIn: '.vl-customer-message-dialog input[placeholder="订单号（可选）"]',
    ok: '录入',
    cmd: 'save_buyer_message',
    textArea: { selector: '.vl-customer-message-dialog textarea', value: '正文\n下一行' },
  },
  {
    title: '签发 Scoped Token',
    go: (app) => openPage(app, '/mcp', '仅 stdio'),
    open: (app) => click(app, '.vl-mcp-tokens .ant-card-extra button'),
    fill: async (app) => {
      await typeInto(app, '.vl-mcp-issue-dialog input[placeholder="如 Claude Code #1"]', '键盘 token');
      // Enter in the capability list picks the option, it does not submit.
      await typeInto(app, '.vl-mcp-issue-dialog .ant-select input', 'list_stores');
      await waitFor(() => exec(app, `return !!document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option-active');`), { what: 'the capability option' });
      await press(app, KEY.enter);
      await until(app, `document.querySelectorAll('.vl-mcp-issue-dialog .ant-select-selection-item').length === 1`, 'the capability chosen');
      await typeInto(app, '.vl-mcp-issue-dialog input[placeholder="store-1, store-2"]', 's1, s2');
    },
    enterIn: '.vl-mcp-issue-dialog input[placeholder="store-1, store-2"]',
    ok: '签发',
    cmd: 'issue_mcp_token',
    emptyError: '请输入 token 名称',
    // The once-shown token follows each issue: Escape must not drop it.
    after: async (app) => {
      await waitDialog(app, 'Token 已签发');
      await press(app, KEY.escape);
      await settle(800);
      assert.equal(await dialogOpen(app, 'Token 已签发'), true, 'Escape keeps the token dialog');
      await clickText(app, '我已保存');
      await waitDialogGone(app, 'Token 已签发');
    },
  },
  {
    title: '添加模型',
    go: (app) => openSettingsTab(app, '模型配置'),
    open: (app) => click(app, '.vl-account-extra button'),
    fill: (app) => typeInto(app, '.ant-modal .vl-input-display', '键盘模型'),
    // Typed into the free-text box of suggestions, then Enter there.
    enterIn: '.ant-modal .vl-input-model input',
    enterText: 'kb-typed-model',
    ok: '保存',
    cmd: 'save_ai_model',
  },
  {
    title: '添加服务商',
    go: (app) => openSettingsTab(app, '模型配置'),
    open: (app) => clickText(app, '添加服务商'),
    fill: async (app) => {
      await clearField(app, '.ant-modal .vl-input-name');
      await typeInto(app, '.ant-modal .vl-input-name', '键盘账号');
    },
    enterIn: '.ant-modal .vl-input-key input',
    enterText: 'sk-typed',
    ok: '保存',
    cmd: 'save_provider_account',
  },
];

const clickOk = (app, title, label) =>
  click(
    app,
    `//div[contains(@class,"ant-modal")][.//div[contains(@class,"ant-modal-title")][normalize-space(.)=${JSON.stringify(title)}]]//button[normalize-space(.)=${JSON.stringify(label)}]`,
    { xpath: true },
  );

test('keyboard: Enter in a single-line field of a dialog sends what its primary button sends', async (t) => {
  const app = await startWithEverything(t);
  const rec = await CallRecorder.install(app);
  for (const d of DIALOGS) {
    await d.go(app);
    await rec.clear();

    if (d.emptyError) {
      // An empty form: Enter runs the same checks as the button.
      await d.open(app);
      await waitDialog(app, d.title);
      await click(app, d.enterIn);
      await press(app, KEY.enter);
      await waitText(app, d.emptyError);
      assert.deepEqual(await rec.calls(d.cmd), [], `${d.title}: an empty form sends nothing`);
      await press(app, KEY.escape);
      await waitDialogGone(app, d.title);
    }

    const sent = [];
    for (const how of ['button', 'enter']) {
      await d.open(app);
      await waitDialog(app, d.title);
      await d.fill(app);
      if (d.enterText) await typeInto(app, d.enterIn, d.enterText);
      if (d.textArea) {
        assert.equal(await exec(app, `return document.querySelector('${d.textArea.selector}').value;`), d.textArea.value, `${d.title}: Enter in the text area is a new line`);
        assert.equal((await rec.calls(d.cmd)).length, sent.length, `${d.title}: Enter in the text area sends nothing`);
      }
      if (how === 'button') {
        await clickOk(app, d.title, d.ok);
      } else {
        await click(app, d.enterIn);
        await press(app, KEY.enter);
      }
      await rec.waitFor(d.cmd, { count: sent.length + 1 });
      await waitDialogGone(app, d.title);
      if (d.after) await d.after(app);
      const calls = await rec.calls(d.cmd);
      assert.equal(calls.length, sent.length + 1, `${d.title} by ${how}: one call`);
      sent.push(calls[calls.length - 1].text);
    }
    assert.equal(sent[1], sent[0], `${d.title}: Enter sends what ${d.ok} sends`);
  }
}, { timeout: 480000 });

/** The program's window gets the X input focus, so xdotool's keys reach the page. */
async function xKey(app, key) {
  const win = await app.mainWindow();
  await sh('xdotool', ['windowactivate', '--sync', String(win)], { allowFail: true });
  await sh('xdotool', ['key', '--clearmodifiers', key]);
}

const OPEN_MENU = `document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu')`;
const menuState = (app) =>
  exec(
    app,
    `const m = ${OPEN_MENU};
     const items = m ? [...m.querySelectorAll('[role="menuitem"]')].map((e) => e.innerText.trim()) : [];
     const a = document.activeElement;
     return { items, focused: a && a.getAttribute('role') === 'menuitem' ? a.innerText.trim() : null, onRow: !!(a && a.hasAttribute('data-kb-row')) };`,
  );

// Pages with row menus, over the demo data; the row is the first one.
const ROW_PAGES = [
  { route: '/stores', ready: '管理所有授权店铺', row: '.ant-table-tbody tr[data-row-key]' },
  { route: '/products', ready: '所有 ASIN/SKU 商品主数据', row: '.ant-table-tbody tr[data-row-key]' },
  { route: '/inventory', ready: '需求预测 + 备货周期', row: '.ant-table-tbody tr[data-row-key]' },
  { route: '/customer', ready: '跨店差评告警', row: '.vl-customer-reviews tr[data-row-key]' },
  { route: '/customer', ready: '跨店差评告警', before: (app) => clickText(app, '买家消息'), row: '.vl-customer-messages tr[data-row-key]' },
  { route: '/listing', ready: '一键生成母语级优化 Listing', row: '.vl-listing-draft' },
  { route: '/returns', ready: '按 ASIN / 原因 / 站点', row: '.ant-table-tbody tr[data-row-key]' },
  { route: '/reimbursement', ready: '自动发现丢失/损坏', row: '.ant-table-tbody tr[data-row-key]' },
  { route: '/monitor', ready: '跨店监控跟卖', row: '.vl-monitor-row' },
  { route: '/ppc', ready: '跨店广告管理', row: '.ant-table-tbody tr[data-row-key]' },
];

test('keyboard: rows take the focus, their menus open on the context-menu key and Shift+F10, move on arrows, close on Escape', async (t) => {
  const app = await startPages(t);
  await ok(app, 'seed_demo_data');
  const [first] = await ok(app, 'list_stores', {});
  await ok(app, 'save_listing_draft', { input: { storeId: first.id, productName: '键盘草稿', targetLocale: 'en-US' } });
  for (const [i, p] of ROW_PAGES.entries()) {
    await openPage(app, p.route, p.ready);
    if (p.before) await p.before(app);
    await until(app, `document.querySelector('${p.row}')`, `${p.route}: a row`);
    const tabIndex = await exec(app, `const r = document.querySelector('${p.row}'); r.setAttribute('data-kb-row', ''); r.scrollIntoView({ block: 'center' }); r.focus(); return r.tabIndex;`);
    assert.equal(tabIndex, 0, `${p.route}: the row is a Tab stop`);
    await settle(300);

    // The context-menu key (a real X key press) on half the pages, Shift+F10 on the others.
    if (i % 2 === 0) await xKey(app, 'Menu');
    else await press(app, KEY.shift, KEY.f10);
    const opened = await waitFor(async () => {
      const m = await menuState(app);
      return m.items.length > 1 && m.focused === m.items[0] ? m : null;
    }, { what: `${p.route}: the menu with the focus on its first item` });

    await press(app, KEY.down);
    await waitFor(async () => (await menuState(app)).focused === opened.items[1], { what: `${p.route}: the arrow moves to ${opened.items[1]}` });

    await press(app, KEY.escape);
    await until(app, `!(${OPEN_MENU})`, `${p.route}: the menu to close`);
    assert.equal((await menuState(app)).onRow, true, `${p.route}: the focus is back on the row`);
  }
}, { timeout: 300000 });

test('keyboard: Tab reaches a product row and Enter opens its detail; a menu item picked with Enter acts on the row', async (t) => {
  const app = await startPages(t);
  await ok(app, 'seed_demo_data');
  const rec = await CallRecorder.install(app);

  await openPage(app, '/products', '所有 ASIN/SKU 商品主数据');
  await until(app, `document.querySelector('.ant-table-tbody tr[data-row-key]')`, 'the product rows');
  // From the search box, Tab passes the selects and the header cells to the first row.
  await click(app, 'input[placeholder="搜索 标题 / ASIN / SKU"]');
  const row = await waitFor(async () => {
    await press(app, KEY.tab);
    const a = await active(app);
    return a && a.tag === 'TR' ? a : null;
  }, { what: 'Tab to a product row', interval: 50, timeout: 20000 });
  assert.equal(row.rowKey !== null, true);
  // The cells draw the ring: the row's own outline would be painted over.
  assert.notEqual(await exec(app, `return getComputedStyle(document.activeElement.cells[0]).boxShadow;`), 'none', 'the focused row shows where the focus is');
  await app.screenshot(t.artifact('product-row-focus.png'));
  const asin = await exec(app, `return document.activeElement.innerText.match(/B0[A-Z0-9]{8}/)[0];`);
  await press(app, KEY.enter);
  await until(app, `location.hash.startsWith('#/products/${asin}?store=')`, 'the product detail');

  // Stores: Shift+F10, then Enter on 编辑店铺 opens the edit dialog for that row.
  await openPage(app, '/stores', '管理所有授权店铺');
  const name = await exec(app, `const r = document.querySelector('.ant-table-tbody tr[data-row-key]'); r.setAttribute('data-kb-row', ''); r.focus(); return r.cells[0].innerText.trim();`);
  await press(app, KEY.shift, KEY.f10);
  await waitFor(async () => (await menuState(app)).focused === '编辑店铺', { what: 'the menu on 编辑店铺' });
  await press(app, KEY.enter);
  await waitDialog(app, '编辑店铺');
  assert.equal(await exec(app, `return document.querySelector('.ant-modal input[placeholder="如：美国主店"]').value;`), name);
  await press(app, KEY.escape);
  await waitDialogGone(app, '编辑店铺');
  await waitFor(async () => (await menuState(app)).onRow, { what: 'the focus back on the row after the dialog' });
  assert.deepEqual(await rec.calls('update_store'), []);
});

test('keyboard: the authorisation links and the formula tooltips take the focus; Enter follows a link', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await startPages(t, { home, env: urls.env });

  // 添加店铺授权: Tab from the dialog's start reaches the three links in order.
  await openPage(app, '/stores', '管理所有授权店铺');
  await clickText(app, '添加店铺授权');
  await waitDialog(app, '添加店铺授权');
  const seen = [];
  await waitFor(async () => {
    await press(app, KEY.tab);
    const a = await active(app);
    if (a?.tag === 'A') seen.push(a.text);
    return seen.length === 3;
  }, { what: 'Tab through the three links', interval: 50 });
  assert.deepEqual(seen, ['前往卖家中心', '注册开发者与创建应用', '自授权获取refreshtoken']);
  await press(app, KEY.enter);
  const opened = await urls.waitFor(1);
  assert.match(opened[0], /^https:\/\/.+\/sp-api\/docs\/self-authorization$/);
  await press(app, KEY.escape);
  await waitDialogGone(app, '添加店铺授权');

  // The formula hints show their tooltip when Tab reaches them.
  const HINTS = [
    { route: '/profit', ready: '单 SKU 真实利润', before: '.vl-page-header button, .vl-profit-header button', hint: '查看公式', tip: /"deduct"/ },
    { route: '/inventory', ready: '需求预测 + 备货周期', before: '.ant-checkbox-input', hint: '补货公式', tip: /^建议采购量 = 日均销量 × \(备货周期 \+ 安全库存\) − 可售 − 在途$/ },
  ];
  for (const h of HINTS) {
    await openPage(app, h.route, h.ready);
    await exec(app, `const all = [...document.querySelectorAll(${JSON.stringify(h.before)})]; all[all.length - 1].focus();`);
    const a = await waitFor(async () => {
      await press(app, KEY.tab);
      const x = await active(app);
      return x?.text === h.hint ? x : null;
    }, { what: `Tab to ${h.hint}`, interval: 50 });
    assert.ok(a);
    const tip = await waitFor(
      () => exec(app, `const t = [...document.querySelectorAll('.ant-tooltip')].find((e) => !/-hidden\\b/.test(e.className)); return t ? t.innerText.trim() : null;`),
      { what: `the tooltip of ${h.hint}` },
    );
    assert.match(tip, h.tip, h.hint);
  }
});
