// The MCP access page in the real program: the fixed rows, the issue dialog
// and what it sends, the once-shown token against the stored digest, revoke,
// a failing load, and the copied client snippet run for real: its command is
// the bridge built with this program, started against a test listener.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { appBinary } from '../lib/app.mjs';
import { clipboardText } from '../lib/clipboard.mjs';
import { test } from '../lib/harness.mjs';
import { CallRecorder } from '../lib/recorders.mjs';
import { waitFor } from '../lib/x11.mjs';
import {
  breakTable,
  click,
  exec,
  goTo,
  ok,
  okVlcall,
  reload,
  resizeWindow,
  setTheme,
  settle,
  shoot,
  sql,
  startPages,
  typeInto,
  until,
  waitText,
  waitToast,
} from './pages-support.mjs';

const CAPABILITIES = [
  ['list_stores', '只读', '返回已授权店铺及分组/站点', true],
  ['store_metrics', '只读', '查询店铺聚合指标（GMV/净利/ACOS）', true],
  ['profit_query', '只读', '按 SKU/店铺查询真实利润', true],
  ['ppc_search_terms', '只读', '查询广告搜索词报告', true],
  ['monitor_alerts', '只读', '查询跨店监控告警', true],
  ['listing_generate', '写·审批', 'AI 生成/优化 Listing 草稿（人工确认后回填）', true],
  ['ppc_apply_optimization', '写·审批', '执行否词/调价等广告变更（审批+模拟+回滚）', false],
];

const CLIENTS = [
  ['Claude Code', '~/.claude.json', true],
  ['Codex', '~/.codex/config.toml', false],
  ['Cursor', '~/.cursor/mcp.json', false],
  ['Cline', '~/.cline/mcp.json', false],
  ['Zed Editor', '~/.config/zed/settings.json', false],
  ['OpenCode', '~/.config/opencode/opencode.json', false],
];

const ISSUE = '.vl-mcp-issue-dialog';
const ISSUED = '.vl-mcp-issued-dialog';
const OPEN_LIST = '.ant-select-dropdown:not(.ant-select-dropdown-hidden)';

const page = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     const rows = (sel) => [...document.querySelectorAll(sel + ' tbody tr[data-row-key]')];
     return {
       header: text(document.querySelector('.vl-mcp-header')),
       service: text(document.querySelector('.vl-mcp-service')),
       serviceOn: document.querySelector('.vl-mcp-service .ant-switch').getAttribute('aria-checked'),
       clients: [...document.querySelectorAll('[data-client]')].map((r) => [
         r.dataset.client,
         text(r.querySelector('.vl-mcp-client-path')),
         !!r.querySelector('.vl-mcp-multi') && text(r.querySelector('.vl-mcp-multi')),
       ]),
       capabilities: rows('.vl-mcp-capabilities').map((r) => [
         text(r.cells[0]), text(r.cells[1]), text(r.cells[2]),
         r.cells[3].querySelector('.ant-switch').getAttribute('aria-checked') === 'true',
       ]),
       tokens: rows('.vl-mcp-tokens').map((r) => ({
         id: r.dataset.rowKey,
         name: text(r.querySelector('.vl-mcp-token-name')),
         sub: r.querySelector('.vl-mcp-token-sub').textContent,
         state: text(r.cells[1]),
         revoke: !!r.cells[2].querySelector('button'),
       })),
       tokensEmpty: text(document.querySelector('.vl-mcp-tokens .ant-table-placeholder')),
       audit: text(document.querySelector('.vl-mcp-audit-count')),
       approval: text(document.querySelector('.vl-mcp-audit .ant-select')),
       snippet: document.querySelector('.vl-mcp-snippet').textContent,
     };`,
  );

const loaded = (app) =>
  until(
    app,
    `document.querySelectorAll('.vl-mcp-capabilities tbody tr[data-row-key]').length === 7 && !document.querySelector('.vl-mcp .ant-spin-spinning')`,
    'the MCP page loaded',
  );

async function openMcp(app) {
  await goTo(app, '/mcp');
  await waitText(app, '能力清单（capabilities）');
  await loaded(app);
}

/** The dialog's values as the form holds them. */
const issueForm = (app) =>
  exec(
    app,
    `const d = document.querySelector('${ISSUE} .ant-modal');
     const visible = !!d && getComputedStyle(d.closest('.ant-modal-wrap')).display !== 'none';
     return {
       visible,
       name: document.querySelector('${ISSUE} input[placeholder="如 Claude Code #1"]').value,
       scope: document.querySelector('${ISSUE} input[placeholder="store-1, store-2"]').value,
       capabilities: [...document.querySelectorAll('${ISSUE} .ant-select-selection-item')].map((e) => e.textContent),
       errors: [...document.querySelectorAll('${ISSUE} .ant-form-item-explain-error')].map((e) => e.textContent),
     };`,
  );

// Select all, then delete, as a user does: the form sees the change.
const clearInput = (app, selector) => typeInto(app, selector, '\uE009a\uE000\uE017');

async function fillIssue(app, { name, scope, capabilities = [] }) {
  if (name !== undefined) {
    await clearInput(app, `${ISSUE} input[placeholder="如 Claude Code #1"]`);
    if (name) await typeInto(app, `${ISSUE} input[placeholder="如 Claude Code #1"]`, name);
  }
  if (scope !== undefined) {
    await clearInput(app, `${ISSUE} input[placeholder="store-1, store-2"]`);
    if (scope) await typeInto(app, `${ISSUE} input[placeholder="store-1, store-2"]`, scope);
  }
  if (capabilities.length > 0) {
    await openList(app, `${ISSUE} .ant-select`);
    for (const label of capabilities) await click(app, `${OPEN_LIST} .ant-select-item-option[title="${label}"]`);
    await closeList(app);
  }
}

// Opens a select's list and waits until it has finished sliding in.
// Waits until a pop-up is shown and done moving in; polled slowly, since
// scripts run back to back keep its motion from advancing.
const shown = (app, selector, what) =>
  waitFor(
    () => exec(app, `const d = document.querySelector('${selector}'); return !!d && !/-(enter|appear)/.test(d.className);`),
    { interval: 400, what },
  );

async function openList(app, select) {
  // On a loaded machine a click can land before the select listens: click
  // again if the list has not begun to open.
  for (let attempt = 0; ; attempt++) {
    await click(app, select);
    const opening = await waitFor(() => exec(app, `return !!document.querySelector('${OPEN_LIST}');`), {
      timeout: 4000,
      what: 'the list to begin opening',
    }).catch(() => false);
    if (opening || attempt === 2) break;
  }
  await shown(app, OPEN_LIST, 'the list to open');
}

const OPEN_CONFIRM = '.ant-popconfirm:not(.ant-popover-hidden)';

async function confirmRevoke(app, id) {
  await click(app, `.vl-mcp-tokens tr[data-row-key="${id}"] button`);
  await shown(app, OPEN_CONFIRM, 'the confirmation');
  assert.equal(await exec(app, `return document.querySelector('${OPEN_CONFIRM} .ant-popconfirm-title').innerText.trim();`), '确认吊销该 token？');
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('${OPEN_CONFIRM} button')].map((b) => b.innerText.trim());`),
    ['取消', '吊销'],
  );
  await click(app, `${OPEN_CONFIRM} .ant-btn-primary`);
}

// Closes the open list (a click beside it) so it covers nothing.
async function closeList(app) {
  await click(app, `${ISSUE} .ant-modal-title`);
  await until(app, `!document.querySelector('${OPEN_LIST}')`, 'the list to close');
  await settle(200);
}

const pressIssue = (app) => click(app, `${ISSUE} .ant-modal-footer .ant-btn-primary`);

const issuedDialog = (app) =>
  exec(
    app,
    `const d = document.querySelector('${ISSUED} .ant-modal');
     if (!d || getComputedStyle(d.closest('.ant-modal-wrap')).display === 'none') return null;
     return {
       name: document.querySelector('${ISSUED} .vl-mcp-issued-name').textContent,
       token: document.querySelector('${ISSUED} .vl-mcp-token-text').textContent,
       buttons: [...d.querySelectorAll('.ant-modal-footer button')].filter((b) => b.offsetParent).map((b) => b.innerText.trim()),
       warning: document.querySelector('${ISSUED} .ant-alert').innerText.trim(),
     };`,
  );

async function closeIssued(app) {
  await click(app, `${ISSUED} .ant-modal-footer .ant-btn-primary`);
  await until(app, `!document.querySelector('${ISSUED} .vl-mcp-token-text')`, 'the once-shown dialog to go');
}

const scrollContent = (app, top) => exec(app, `document.querySelector('.vl-content').scrollTop = ${top};`);

async function sizes(t, app, name) {
  for (const [w, h] of [
    [900, 600],
    [1330, 830],
  ]) {
    await resizeWindow(app, w, h);
    await shoot(t, app, `${name}-${w}`);
  }
}

async function shots(t, app, name) {
  for (const [w, h] of [
    [1330, 830],
    [900, 600],
  ]) {
    await resizeWindow(app, w, h);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      await scrollContent(app, 0);
      await shoot(t, app, `${name}-${w}-${theme}`);
      await scrollContent(app, 1e6);
      await shoot(t, app, `${name}-${w}-${theme}-end`);
    }
  }
  await setTheme(app, 'light');
  await resizeWindow(app, 1330, 830);
  await scrollContent(app, 0);
}

test('pages: MCP access on an empty database, in the viewer role; local controls send nothing', async (t) => {
  const app = await startPages(t);
  await ok(app, 'set_current_role', { role: 'viewer' });
  await reload(app);
  await openMcp(app);
  const p = await page(app);
  assert.equal(
    p.header,
    'MCP 接入 让 AI 客户端直接驱动 Velstrand 查店铺、查利润、优化广告、生成 Listing。仅 stdio 接入 · sidecar 纯代理 · 凭据永不暴露。',
  );
  assert.equal(p.service, 'MCP 服务 运行中 sidecar：velstrand-mcp · 已签发 0 个生效 token · 纯代理不碰凭据 测试连接');
  assert.equal(p.serviceOn, 'true');
  assert.deepEqual(
    p.clients,
    CLIENTS.map(([name, file, multi]) => [name, file, multi && '多实例']),
  );
  assert.deepEqual(p.capabilities, CAPABILITIES);
  assert.deepEqual(p.tokens, []);
  assert.equal(p.tokensEmpty, '暂无 token，点击右上「签发」');
  assert.equal(p.audit, '累计 0 次 MCP 调用');
  assert.equal(p.approval, '只读放行·写需审批');
  const colours = await exec(
    app,
    `return [...document.querySelectorAll('.vl-mcp-capabilities tbody tr[data-row-key]')].map((r) => r.cells[1].querySelector('span').style.color);`,
  );
  assert.deepEqual(colours, [...Array(5).fill('var(--success)'), 'var(--warning)', 'var(--warning)']);
  await shots(t, app, 'mcp-empty');

  // The switches, the approval mode and the two info buttons call nothing.
  const rec = await CallRecorder.install(app);
  await click(app, '.vl-mcp-service .ant-switch');
  await click(app, '.vl-mcp-capabilities tr[data-row-key="list_stores"] .ant-switch');
  await click(app, '.vl-mcp-capabilities tr[data-row-key="ppc_apply_optimization"] .ant-switch');
  await openList(app, '.vl-mcp-audit .ant-select');
  await click(app, `${OPEN_LIST} .ant-select-item-option[title="全部需审批"]`);
  await click(app, '.vl-mcp-service button:not(.ant-switch)');
  await waitToast(app, '连接测试将在 sidecar 启动接入后开放');
  await click(app, '.vl-mcp-audit-row button');
  await waitToast(app, '审计明细页后续开放');
  let now = await page(app);
  assert.equal(now.serviceOn, 'false');
  assert.deepEqual(now.capabilities.map((c) => c[3]), [false, true, true, true, true, true, true]);
  assert.equal(now.approval, '全部需审批');
  assert.deepEqual(await rec.all(), []);

  // Opened again, the page starts over.
  await goTo(app, '/');
  await waitText(app, '多店聚合驾驶舱');
  await openMcp(app);
  now = await page(app);
  assert.equal(now.serviceOn, 'true');
  assert.deepEqual(now.capabilities, CAPABILITIES);
  assert.equal(now.approval, '只读放行·写需审批');
  assert.equal(await exec(app, `return document.querySelector('.ant-menu-item-selected')?.innerText.trim();`), 'MCP 接入');
}, { timeout: 180000 });

test('pages: MCP issue dialog checks, sends the scope as typed, and shows the token once', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'set_current_role', { role: 'viewer' });
  await reload(app);
  await openMcp(app);
  const rec = await CallRecorder.install(app);

  // Nothing typed: the two field messages, nothing sent.
  await click(app, '.vl-mcp-tokens .ant-card-extra button');
  await waitText(app, '签发 Scoped Token');
  await pressIssue(app);
  await until(app, `document.querySelectorAll('${ISSUE} .ant-form-item-explain-error').length === 2`, 'two field messages');
  assert.deepEqual((await issueForm(app)).errors, ['请输入 token 名称', '至少选一项能力']);
  const options = await (async () => {
    await openList(app, `${ISSUE} .ant-select`);
    const labels = await exec(app, `return [...document.querySelectorAll('${OPEN_LIST} .ant-select-item-option')].map((o) => o.getAttribute('title'));`);
    await closeList(app);
    return labels;
  })();
  assert.deepEqual(options, CAPABILITIES.map(([key, kind]) => `${key}（${kind}）`));
  assert.deepEqual(await rec.calls('issue_mcp_token'), []);

  // A name of blanks reaches the program, which refuses it; the dialog keeps its values.
  await fillIssue(app, { name: '   ', scope: ' x ', capabilities: ['list_stores（只读）'] });
  await pressIssue(app);
  await waitToast(app, '参数无效: token 名称不能为空');
  assert.deepEqual(await issueForm(app), { visible: true, name: '   ', scope: ' x ', capabilities: ['list_stores（只读）'], errors: [] });

  // Three scopes as typed, each issued and listed; the store scope as sent.
  const cases = [
    { name: '  CC #1 ', scope: '   ', sent: undefined, listed: 'list_stores · 全部店铺', shown: 'CC #1' },
    { name: 'empty list', scope: ', ,', sent: [], listed: 'list_stores · 全部店铺', shown: 'empty list' },
    { name: 'two', scope: ' s1 , s2 ,,', sent: ['s1', 's2'], listed: 'list_stores · 2 店铺', shown: 'two' },
  ];
  let first;
  for (const [i, c] of cases.entries()) {
    if (i > 0) {
      await setTheme(app, i === 1 ? 'dark' : 'light');
      await click(app, '.vl-mcp-tokens .ant-card-extra button');
      await fillIssue(app, { capabilities: ['list_stores（只读）'] });
    }
    await fillIssue(app, { name: c.name, scope: c.scope });
    await rec.clear();
    await pressIssue(app);
    await waitText(app, 'Token 已签发');
    const sent = await rec.last('issue_mcp_token');
    assert.equal(
      sent.text,
      JSON.stringify({ cmd: 'issue_mcp_token', args: { name: c.name, capabilities: ['list_stores'], storeScope: c.sent } }),
    );
    assert.equal('storeScope' in sent.args, c.sent !== undefined);
    const shown = await issuedDialog(app);
    assert.equal(shown.name, c.shown);
    assert.match(shown.token, /^[0-9a-f]{64}$/);
    assert.deepEqual(shown.buttons, ['我已保存']);
    assert.equal(shown.warning, '此明文仅展示一次，请立即复制保存。关闭后将无法再次查看。');
    // The dialog covers the theme button: one theme per case.
    if (i < 2) await sizes(t, app, `mcp-issued-${i === 0 ? 'light' : 'dark'}`);
    if (i === 0) {
      first = shown.token;
      await click(app, `${ISSUED} button[aria-label="复制 token"]`);
      await waitToast(app, '已复制 token');
    }
    await closeIssued(app);
    // Issued, the form starts empty and the list shows the token.
    assert.deepEqual(await issueForm(app), { visible: false, name: '', scope: '', capabilities: [], errors: [] });
    await until(app, `document.querySelectorAll('.vl-mcp-tokens tbody tr[data-row-key]').length === ${i + 1}`, `${i + 1} token rows`);
    const row = (await page(app)).tokens[0];
    assert.deepEqual([row.name, row.sub, row.state, row.revoke], [c.shown, c.listed, '生效', true]);
  }

  // The copied text is exactly the token, whose digest the program keeps.
  assert.equal(await clipboardText(app), first);
  const id = (await page(app)).tokens[2].id;
  const stored = await sql(home, `SELECT token_hash FROM mcp_token WHERE id = '${id}';`);
  assert.equal(stored, createHash('sha256').update(first).digest('hex'));
  assert.equal((await page(app)).service.includes('已签发 3 个生效 token'), true);
  // Nothing shows it again: not the page, not the list, not the address.
  const html = await exec(app, 'return document.documentElement.outerHTML + location.href;');
  assert.equal(html.includes(first), false);
  const listed = await ok(app, 'list_mcp_tokens');
  assert.equal(JSON.stringify(listed).includes(first), false);

  // 接入 opens the dialog with the client's name; 取消 keeps what was typed.
  await click(app, '[data-client="Zed Editor"] button');
  await until(app, `document.querySelector('${ISSUE} input[placeholder="如 Claude Code #1"]').value === 'Zed Editor'`, 'the client name');
  await typeInto(app, `${ISSUE} input[placeholder="如 Claude Code #1"]`, ' 2');
  await fillIssue(app, { scope: 'shop-9', capabilities: ['listing_generate（写·审批）'] });
  await click(app, `${ISSUE} .ant-modal-footer .ant-btn:not(.ant-btn-primary)`);
  await until(app, `getComputedStyle(document.querySelector('${ISSUE} .ant-modal-wrap')).display === 'none'`, 'the dialog to close');
  await click(app, '.vl-mcp-tokens .ant-card-extra button');
  await waitText(app, '签发 Scoped Token');
  assert.deepEqual(await issueForm(app), {
    visible: true,
    name: 'Zed Editor 2',
    scope: 'shop-9',
    capabilities: ['listing_generate（写·审批）'],
    errors: [],
  });
}, { timeout: 240000 });

test('pages: MCP revoke, a token revoked meanwhile, the audit count and a failing load', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  const a = await okVlcall(home, 'issue_mcp_token', { name: 'A', capabilities: ['list_stores'] });
  const b = await okVlcall(home, 'issue_mcp_token', { name: 'B', capabilities: ['profit_query', 'ppc_apply_optimization'], storeScope: ['s1'] });
  await sql(home, `INSERT INTO audit_log (source, action) VALUES ('mcp', 'call'), ('mcp', 'call'), ('mcp', 'call'), ('ui', 'call');`);
  await okVlcall(home, 'seed_demo_data');
  await openMcp(app);
  let p = await page(app);
  assert.equal(p.audit, '累计 3 次 MCP 调用');
  assert.equal(p.service.includes('已签发 2 个生效 token'), true);
  assert.deepEqual(p.tokens.map((r) => r.id).sort(), [a.id, b.id].sort());
  assert.equal(p.tokens.find((r) => r.id === b.id).sub, 'profit_query, ppc_apply_optimization · 1 店铺');
  await shots(t, app, 'mcp-seeded');

  const rec = await CallRecorder.install(app);
  await confirmRevoke(app, a.id);
  await waitToast(app, '已吊销');
  assert.equal((await rec.last('revoke_mcp_token')).text, JSON.stringify({ cmd: 'revoke_mcp_token', args: { id: a.id } }));
  await until(app, `document.querySelector('.vl-mcp-service').innerText.includes('已签发 1 个生效 token')`, 'one active token');
  p = await page(app);
  const revoked = p.tokens.find((r) => r.id === a.id);
  assert.deepEqual([revoked.state, revoked.revoke], ['已吊销', false]);
  assert.equal(
    await exec(app, `return document.querySelector('.vl-mcp-tokens tr[data-row-key="${a.id}"] .vl-mcp-dot').style.background;`),
    'var(--text-muted)',
  );

  // Someone else revokes B; the page still offers it, and learns it is gone.
  await okVlcall(home, 'revoke_mcp_token', { id: b.id });
  await settle(300);
  await rec.clear();
  await confirmRevoke(app, b.id);
  await waitToast(app, `未找到: token '${b.id}' 不存在或已吊销`);
  await settle(800);
  assert.deepEqual(await rec.calls('list_mcp_tokens'), []);
  assert.equal((await page(app)).tokens.find((r) => r.id === b.id).revoke, true);

  // A load that fails keeps what the page showed before: here, its first empty state.
  const restore = await breakTable(home, 'mcp_token');
  const failure = await app.invoke('list_mcp_tokens');
  assert.equal(failure.ok, false);
  assert.match(failure.error.message, /^数据库错误: /);
  await reload(app);
  await waitToast(app, failure.error.message);
  await settle(300);
  p = await page(app);
  assert.deepEqual([p.tokens, p.capabilities, p.audit], [[], [], '累计 0 次 MCP 调用']);
  await restore();
}, { timeout: 180000 });

/** A loopback listener that answers each line with one line and keeps what it got. */
async function lineServer() {
  const lines = [];
  const server = net.createServer((socket) => {
    let buffer = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        lines.push(line);
        socket.write(`{"jsonrpc":"2.0","id":1,"result":{"seen":${lines.length}}}\n`);
      }
    });
    socket.on('error', () => {});
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { port: server.address().port, lines, close: () => new Promise((r) => server.close(r)) };
}

/** Runs a command with exactly the given environment; feeds it `input`. */
function run(command, env, input) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    child.on('error', reject);
    child.on('exit', (code) => resolve({ code, stdout, stderr }));
    // A bridge that refuses its environment exits before reading its input.
    child.stdin.on('error', () => {});
    child.stdin.end(input);
  });
}

test('pages: the copied stdio snippet starts the bridge built with this program', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await openMcp(app);
  await click(app, '.vl-mcp-snippet-card .ant-card-extra button');
  await waitToast(app, '已复制');
  const copied = await clipboardText(app);
  assert.equal(copied, (await page(app)).snippet);
  const config = JSON.parse(copied);
  const server = config.mcpServers.velstrand;
  assert.deepEqual(Object.keys(config), ['mcpServers']);
  assert.deepEqual(Object.keys(server), ['command', 'env']);
  assert.match(copied, /\n {6}"env": \{ "VELSTRAND_MCP_PORT": "[^"]+", "VELSTRAND_MCP_TOKEN": "[^"]+" \}\n/);

  // The bridge beside the program under test; the shell names no other folder.
  const bridge = path.join(path.dirname(fs.realpathSync(appBinary())), 'velstrand-mcp');
  assert.deepEqual(await app.invoke('plugin:path|resolve_directory', { directory: 4 }), { ok: false, error: 'unknown path' });
  assert.equal(server.command, bridge);
  assert.equal(fs.statSync(server.command).isFile(), true);
  fs.accessSync(server.command, fs.constants.X_OK);

  // Filled in with a listener's port and an issued token, it relays a line carrying the token.
  const issued = await okVlcall(home, 'issue_mcp_token', { name: 'snippet', capabilities: ['list_stores'] });
  const listener = await lineServer();
  t.cleanups.push(listener.close);
  const env = { ...server.env, VELSTRAND_MCP_PORT: String(listener.port), VELSTRAND_MCP_TOKEN: issued.token };
  assert.deepEqual(Object.keys(env), ['VELSTRAND_MCP_PORT', 'VELSTRAND_MCP_TOKEN']);
  const relayed = await run(server.command, env, '{"jsonrpc":"2.0","method":"tools/list","id":1}\n');
  assert.equal(relayed.code, 0, relayed.stderr);
  assert.deepEqual(listener.lines.map((l) => JSON.parse(l)), [
    { id: 1, jsonrpc: '2.0', method: 'tools/list', token: issued.token },
  ]);
  assert.equal(relayed.stdout, '{"jsonrpc":"2.0","id":1,"result":{"seen":1}}\n');
  const stored = await sql(home, `SELECT token_hash FROM mcp_token WHERE id = '${issued.id}';`);
  assert.equal(createHash('sha256').update(JSON.parse(listener.lines[0]).token).digest('hex'), stored);

  // Run as copied, the placeholders are no port: it says so and exits 2.
  const asCopied = await run(server.command, server.env, '{"id":1}\n');
  assert.equal(asCopied.code, 2);
  assert.equal(asCopied.stderr, 'velstrand-mcp: 缺少 VELSTRAND_MCP_PORT / VELSTRAND_MCP_TOKEN，退出\n');
  assert.equal(asCopied.stdout, '');
  assert.equal(listener.lines.length, 1);
}, { timeout: 120000 });
