// The model configuration tab of the settings page in the real program,
// against the provider stand-in (tools/provider-stub) on 127.0.0.1.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { appBinary, logFileOf } from '../lib/app.mjs';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import { sh, waitFor } from '../lib/x11.mjs';
import { click, clickText, exec, goTo, ok, popupSettled, reload, settle, shoot, toasts, typeInto, until, waitText, waitToast } from './pages-support.mjs';

const STUB_KEY = 'sk-test-5f1c9e';
const EMPTY = '还没有配置服务商，点右上「添加服务商」开始';

/** The provider stand-in of the same build; resolves with its base URL. */
function startStub(t, key = STUB_KEY) {
  const bin = process.env.VELSTRAND_PROVIDER_STUB || path.resolve(path.dirname(appBinary()), '../../tools/provider-stub/provider-stub');
  const proc = spawn(bin, ['--key', key], { stdio: ['ignore', 'pipe', 'inherit'] });
  t.cleanups.push(() => proc.kill('SIGTERM'));
  return new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.split('\n')[0].trim());
    });
    proc.on('error', reject);
    proc.on('exit', (code) => reject(new Error(`provider-stub exited ${code}`)));
  });
}

async function openModels(t, { env } = {}) {
  const home = t.dataHome();
  const app = await t.launchDriven(home, { env: env?.(home) });
  await ok(app, 'set_config', { key: 'onboarding_seen', value: '1' });
  await reload(app);
  await waitText(app, '多店聚合驾驶舱', 20000);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/settings');
  await click(app, '//li[contains(@class,"ant-menu-item")][normalize-space(.)="模型配置"]', { xpath: true });
  await rec.waitFor('list_ai_models');
  return { app, home, rec };
}

/** Args of the last call of `cmd`, checked against the exact JSON text the page sent. */
async function lastArgs(rec, cmd, opts) {
  const call = await rec.last(cmd, opts);
  assert.equal(call.text, JSON.stringify({ cmd, args: call.args }));
  return call.args;
}

const dialog = (title) => `//div[contains(@class,"ant-modal")][.//div[contains(@class,"ant-modal-title")][normalize-space(.)=${JSON.stringify(title)}]]`;
const dialogButton = (title, label) => click_(`${dialog(title)}//button[normalize-space(.)=${JSON.stringify(label)}]`);
let click_;

/** No dialog in its opening or closing animation. */
const settled = (app) => until(app, `!document.querySelector('.ant-zoom-appear, .ant-zoom-enter, .ant-zoom-leave')`, 'dialogs to settle');

/** Replaces an input's text the way a user does: select all, then type. */
async function fill(app, selector, text) {
  await click(app, selector);
  await exec(app, `const e = document.querySelector(${JSON.stringify(selector)}); e.select && e.select();`);
  await sh('xdotool', ['key', '--clearmodifiers', 'ctrl+a', 'BackSpace']);
  if (text) await typeInto(app, selector, text);
  await until(app, `document.querySelector(${JSON.stringify(selector)}).value === ${JSON.stringify(text)}`, `${selector} = ${text}`);
}

/** Opens a select and clicks the option with this label, again while the list is still settling. */
async function choose(app, selectCss, label, shown = label) {
  for (let attempt = 1; ; attempt++) {
    await settled(app);
    await click(app, selectCss);
    // The preset select searches by label: the list then holds the one option.
    await popupSettled(app);
    if (selectCss === '.vl-select-preset') await typeInto(app, `${selectCss} input`, label);
    await until(
      app,
      `(() => {
         const o = [...document.querySelectorAll('.ant-select-item-option[title=${JSON.stringify(label)}]')].find((e) => e.offsetParent !== null && e.getBoundingClientRect().width > 0);
         if (o) {
           o.setAttribute('data-vl-pick', '1');
           // Scroll the list itself (not the dialog) to the option.
           let c = o.parentElement;
           while (c && c.scrollHeight <= c.clientHeight) c = c.parentElement;
           if (c && c.closest('.ant-select-dropdown')) c.scrollTop += o.getBoundingClientRect().top - c.getBoundingClientRect().top - c.clientHeight / 2;
         }
         return !!o;
       })()`,
      `the option ${label}`,
    );
    await settle(350);
    try {
      await click(app, '[data-vl-pick]');
      await exec(app, `document.querySelectorAll('[data-vl-pick]').forEach((e) => e.removeAttribute('data-vl-pick'));`);
      return await until(app, `document.querySelector(${JSON.stringify(selectCss)}).innerText.trim() === ${JSON.stringify(shown)}`, `${label} chosen`, 2500);
    } catch (e) {
      if (attempt === 4) throw e;
      await exec(app, `document.querySelectorAll('[data-vl-pick]').forEach((e) => e.removeAttribute('data-vl-pick'));`);
      if (await exec(app, `return !!document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden)');`)) await sh('xdotool', ['key', 'Escape']);
      await settle(500);
    }
  }
}

const formValues = (app) =>
  exec(
    app,
    `const v = (s) => document.querySelector(s)?.value;
     const t = (s) => document.querySelector(s)?.innerText.trim();
     return { preset: t('.vl-select-preset'), name: v('.vl-input-name'), protocol: t('.vl-select-protocol'),
              endpoint: v('.vl-input-endpoint'), key: v('.vl-input-key input'), keyPlaceholder: document.querySelector('.vl-input-key input').placeholder };`,
  );

const cards = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     return [...document.querySelectorAll('.vl-account-card')].map((c) => ({
       title: text(c.querySelector('.vl-account-title')),
       endpoint: text(c.querySelector('.vl-account-endpoint')),
       models: [...c.querySelectorAll('.vl-model-row')].map((r) => text(r.querySelector('.vl-model-main'))),
       empty: text(c.querySelector('.ant-empty-description, .ant-list-empty-text')),
     }));`,
  );

async function toastSeen(app, predicate, what) {
  return waitFor(async () => (await toasts(app)).find(predicate), { what });
}

/** No dialog shown or still fading out. */
const dialogsGone = (app) =>
  until(app, `![...document.querySelectorAll('.ant-modal-wrap')].some((w) => getComputedStyle(w).display !== 'none')`, 'the dialogs to close');

const noToasts = (app) => waitFor(async () => (await toasts(app)).length === 0, { what: 'the toasts to go', timeout: 15000 });

test('pages: models: accounts, presets, tests against the stand-in, models, defaults and deletes', async (t) => {
  const base = await startStub(t);
  let urls;
  const { app, home, rec } = await openModels(t, { env: (home) => (urls = urlRecorder(t, home)).env });
  click_ = (xpath) => click(app, xpath, { xpath: true });
  await waitText(app, EMPTY);
  await shoot(t, app, 'models-empty-light');

  // A new account starts on the first preset; the select offers 16 presets in 4 groups.
  await clickText(app, '添加服务商');
  await waitText(app, '预设服务商');
  assert.deepEqual(await formValues(app), {
    preset: 'Anthropic Claude', name: 'Anthropic Claude', protocol: 'Anthropic 原生（/v1/messages）', endpoint: '', key: '', keyPlaceholder: 'sk-ant-...',
  });
  await click(app, '.vl-select-preset');
  await until(app, `document.querySelectorAll('.ant-select-item-option').length >= 16`, 'the preset options');
  const listed = await exec(
    app,
    `return [...document.querySelectorAll('.ant-select-item-group, .ant-select-item-option')].filter((e) => e.closest('.ant-select-dropdown') && !e.closest('.ant-select-dropdown-hidden')).map((e) => e.innerText.trim());`,
  );
  assert.deepEqual(listed, [
    '国际大模型', 'Anthropic Claude', 'OpenAI', 'Google Gemini', 'xAI Grok', 'Groq（推理加速）',
    '国内大模型', 'DeepSeek 深度求索', '阿里通义千问 Qwen', '月之暗面 Kimi', '智谱 GLM', '火山方舟 豆包 Doubao', '百度文心 ERNIE', '腾讯混元 Hunyuan', 'MiniMax',
    '聚合平台（一 Key 多模型）', '硅基流动 SiliconFlow（聚合）', 'OpenRouter（聚合）',
    '自定义', '自定义端点（OpenAI 兼容）',
  ]);
  await sh('xdotool', ['key', 'Escape']);
  await settle(300);

  // "获取 Key" opens the preset's key page through the opener.
  await settled(app);
  await clickText(app, '获取 Key');
  assert.deepEqual(await urls.waitFor(1), ['https://console.anthropic.com/settings/keys']);

  // A blank name and a test without a key send nothing.
  await rec.clear();
  await fill(app, '.vl-input-name', '');
  await dialogButton('添加服务商', '保存');
  await waitToast(app, '请填写账号名称');
  await dialogButton('添加服务商', '测试连接');
  await waitToast(app, '请先填写 API Key 再测试（编辑时如留空保留原 Key，请在保存后于模型行测试）');
  assert.deepEqual((await rec.all()).filter((c) => ['save_provider_account', 'test_provider_config'].includes(c.cmd)), []);

  // custom switched to "anthropic": no model id is sent and the backend refuses.
  await choose(app, '.vl-select-preset', '自定义端点（OpenAI 兼容）');
  assert.deepEqual(await formValues(app), {
    preset: '自定义端点（OpenAI 兼容）', name: '自定义端点（OpenAI 兼容）', protocol: 'OpenAI 兼容（/chat/completions）', endpoint: '', key: '', keyPlaceholder: 'sk-...',
  });
  await choose(app, '.vl-select-protocol', 'Anthropic 原生（/v1/messages）');
  await typeInto(app, '.vl-input-endpoint', base);
  await typeInto(app, '.vl-input-key input', STUB_KEY);
  await dialogButton('添加服务商', '测试连接');
  assert.deepEqual(await lastArgs(rec, 'test_provider_config'), { protocol: 'anthropic', endpoint: base, apiKey: STUB_KEY });
  const refusal = await app.invoke('test_provider_config', { protocol: 'anthropic', endpoint: base, apiKey: STUB_KEY });
  assert.equal(refusal.ok, false);
  assert.match(refusal.error.message, /Anthropic 无 \/models 探测端点，请指定一个测试模型 id 再测$/);
  await waitToast(app, refusal.error.message);

  // A preset: its protocol, endpoint and name replace the form's; the stand-in answers.
  await choose(app, '.vl-select-preset', 'DeepSeek 深度求索');
  assert.deepEqual(await formValues(app), {
    preset: 'DeepSeek 深度求索', name: 'DeepSeek 深度求索', protocol: 'OpenAI 兼容（/chat/completions）', endpoint: 'https://api.deepseek.com/v1', key: STUB_KEY, keyPlaceholder: 'sk-...',
  });
  await fill(app, '.vl-input-endpoint', base);
  await noToasts(app);
  await rec.clear();
  await dialogButton('添加服务商', '测试连接');
  await waitToast(app, '正在测试连接…');
  await waitToast(app, '连接成功（/models 可访问）');
  assert.deepEqual(await lastArgs(rec, 'test_provider_config'), { protocol: 'openai', endpoint: base, apiKey: STUB_KEY, model: 'deepseek-chat' });
  await fill(app, '.vl-input-key input', 'sk-wrong');
  await dialogButton('添加服务商', '测试连接');
  await toastSeen(app, (m) => m.startsWith('连接失败 401：'), 'the 401 text');

  await fill(app, '.vl-input-key input', STUB_KEY);
  await fill(app, '.vl-input-name', '桩 DeepSeek');
  await settle();
  await shoot(t, app, 'account-dialog-light');
  await dialogButton('添加服务商', '保存');
  await waitToast(app, '账号已添加');
  assert.deepEqual(await lastArgs(rec, 'save_provider_account'), {
    input: { name: '桩 DeepSeek', protocol: 'openai', endpoint: base, apiKey: STUB_KEY, extra: '{"presetKey":"deepseek"}' },
  });
  await until(app, `document.querySelectorAll('.vl-account-card').length === 1`, 'the card');
  await dialogsGone(app);
  assert.deepEqual(await cards(app), [{ title: '桩 DeepSeek OpenAI 兼容 已配 Key', endpoint: base, models: [], empty: '该服务商下还没有模型，点右上「模型」添加' }]);

  // Editing: another preset replaces name and endpoint; anthropic empties the endpoint; no key keeps the stored one.
  await click(app, '.vl-account-card button[aria-label="编辑账号"]');
  await waitText(app, '编辑服务商');
  assert.deepEqual(await formValues(app), {
    preset: 'DeepSeek 深度求索', name: '桩 DeepSeek', protocol: 'OpenAI 兼容（/chat/completions）', endpoint: base, key: '', keyPlaceholder: '留空 = 保留原 Key',
  });
  await choose(app, '.vl-select-preset', 'OpenRouter（聚合）');
  assert.deepEqual([(await formValues(app)).name, (await formValues(app)).endpoint], ['OpenRouter（聚合）', 'https://openrouter.ai/api/v1']);
  await choose(app, '.vl-select-preset', 'Anthropic Claude');
  assert.deepEqual(await formValues(app), {
    preset: 'Anthropic Claude', name: 'Anthropic Claude', protocol: 'Anthropic 原生（/v1/messages）', endpoint: '', key: '', keyPlaceholder: '留空 = 保留原 Key',
  });
  await rec.clear();
  await dialogButton('编辑服务商', '测试连接');
  await waitToast(app, '请先填写 API Key 再测试（编辑时如留空保留原 Key，请在保存后于模型行测试）');
  assert.deepEqual(await rec.calls('test_provider_config'), []);
  await choose(app, '.vl-select-preset', 'DeepSeek 深度求索');
  await fill(app, '.vl-input-endpoint', base);
  await fill(app, '.vl-input-name', '桩 DeepSeek');
  const accountId = (await ok(app, 'list_provider_accounts'))[0].id;
  await dialogButton('编辑服务商', '保存');
  await waitToast(app, '账号已更新');
  assert.deepEqual(await lastArgs(rec, 'save_provider_account'), {
    input: { id: accountId, name: '桩 DeepSeek', protocol: 'openai', endpoint: base, extra: '{"presetKey":"deepseek"}' },
  });
  await until(app, `document.querySelector('.vl-account-title')?.innerText.includes('已配 Key')`, 'the kept key');
  await dialogsGone(app);

  // Models: the preset's ids as suggestions, all of them whatever is typed.
  await click(app, '//div[contains(@class,"vl-account-card")]//button[normalize-space(.)="模型"]', { xpath: true });
  await waitText(app, '能力类型');
  await dialogButton('添加模型', '保存');
  await waitToast(app, '请填写模型 id');
  await typeInto(app, '.vl-input-model input', 'pong-model');
  await click(app, '.vl-input-model input');
  await until(app, `[...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option')].length === 2`, 'two suggestions');
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option')].map((e) => e.innerText.trim());`),
    ['deepseek-chat', 'deepseek-reasoner'],
  );
  await sh('xdotool', ['key', 'Escape']);
  await typeInto(app, '.vl-input-display input, input.vl-input-display', '桩模型');
  await dialogButton('添加模型', '保存');
  await waitToast(app, '模型已添加');
  const saved = await lastArgs(rec, 'save_ai_model');
  assert.deepEqual(saved, { input: { accountId, kind: 'chat', model: 'pong-model', displayName: '桩模型' } });
  await until(app, `document.querySelectorAll('.vl-model-row').length === 1`, 'the model row');
  await dialogsGone(app);
  assert.deepEqual((await cards(app))[0].models, ['对话 Chat pong-model 桩模型']);

  // Row test, then default (gold tag, disabled star), then disabling keeps 默认.
  await click(app, '.vl-model-row button[aria-label="测试连通性"]');
  await waitToast(app, '连接成功：pong');
  const modelId = (await ok(app, 'list_ai_models'))[0].id;
  assert.deepEqual(await lastArgs(rec, 'test_model_connection'), { modelId });
  await click(app, '.vl-model-row button[aria-label="设为该类型默认"]');
  await waitToast(app, '已设为「对话 Chat」默认模型');
  assert.deepEqual(await lastArgs(rec, 'set_default_ai_model'), { id: modelId });
  await until(app, `document.querySelector('.vl-model-row button[aria-label="已是该类型默认"]')?.disabled === true`, 'the filled star');
  assert.deepEqual((await cards(app))[0].models, ['对话 Chat pong-model 桩模型 默认']);
  await click(app, '.vl-model-row .ant-switch');
  assert.deepEqual(await lastArgs(rec, 'set_ai_model_enabled'), { id: modelId, enabled: false });
  await until(app, `document.querySelector('.vl-model-row .ant-switch')?.getAttribute('aria-checked') === 'false'`, 'the switch off');
  assert.deepEqual((await cards(app))[0].models, ['对话 Chat pong-model 桩模型 默认']);
  await shoot(t, app, 'models-light');

  // Keys typed here never reach the log.
  assert.equal(fs.existsSync(logFileOf(home)) && fs.readFileSync(logFileOf(home), 'utf8').includes(STUB_KEY), false);

  // Deleting a model, then the account, both ask first.
  await click(app, '.vl-model-row button[aria-label="删除模型"]');
  await waitText(app, '删除模型「pong-model」？');
  await click_(`(//div[contains(@class,"ant-modal-confirm")])[last()]//button[normalize-space(.)="删除"]`);
  assert.deepEqual(await lastArgs(rec, 'delete_ai_model'), { id: modelId });
  await until(app, `document.querySelectorAll('.vl-model-row').length === 0`, 'the model gone');
  await until(app, `!document.querySelector('.ant-modal-confirm')`, 'the dialog to close');
  await click(app, '.vl-account-card button[aria-label="删除账号"]');
  await waitText(app, '将同时删除该账号下的全部模型，且清除其加密 Key，操作不可撤销。');
  assert.equal(await exec(app, `return document.querySelector('.ant-modal-confirm-title').innerText;`), '删除服务商「桩 DeepSeek」？');
  await click_(`(//div[contains(@class,"ant-modal-confirm")])[last()]//button[normalize-space(.)="删除"]`);
  await waitToast(app, '已删除');
  assert.deepEqual(await lastArgs(rec, 'delete_provider_account'), { id: accountId });
  await waitText(app, EMPTY);
}, { timeout: 240000 });

test('pages: models: ai.profile import from the clipboard, refusals, one account per import', async (t) => {
  const { app, rec } = await openModels(t);
  click_ = (xpath) => click(app, xpath, { xpath: true });
  await waitText(app, EMPTY);
  await clickText(app, '粘贴导入');
  await waitText(app, '粘贴导入 AI 配置');

  await app.executeAsync(`const done = arguments[0]; navigator.clipboard.writeText('').then(() => done(true), (e) => done(String(e)));`);
  await clickText(app, '读剪贴板');
  await waitFor(async () => (await exec(app, `return [...document.querySelectorAll('.ant-message-notice')].map((e) => e.innerText.trim());`)).includes('剪贴板为空，请手动粘贴'), { what: 'the empty clipboard notice' });

  // A refusal shows its reason and keeps 导入 disabled.
  await typeInto(app, '.vl-import-text', '[1, 2]');
  await waitText(app, '不是 ai.profile 协议（kind=缺失）');
  const importButton = `${dialog('粘贴导入 AI 配置')}//button[normalize-space(.)="导入"]`;
  assert.equal(await exec(app, `return document.evaluate(${JSON.stringify(importButton)}, document, null, 9, null).singleNodeValue.disabled;`), true);

  const profile = {
    kind: 'ai.profile',
    v: 1,
    data: { name: 'OR 账号', provider: 'openrouter', baseURL: 'https://openrouter.ai/api/v1', apiKey: 'sk-or-e2e', model: 'anthropic/claude-sonnet-4-6' },
  };
  const written = await app.executeAsync(
    `const done = arguments[1]; navigator.clipboard.writeText(arguments[0]).then(() => done(true), (e) => done(String(e)));`,
    JSON.stringify(profile, null, 2),
  );
  assert.equal(written, true);
  await clickText(app, '读剪贴板');
  await waitText(app, '已识别：OR 账号');
  const alert = await exec(app, `return document.querySelector('.vl-import-result').innerText.replace(/\\s+/g, ' ').trim();`);
  assert.equal(alert, '已识别：OR 账号 provider：openrouter → openai model：anthropic/claude-sonnet-4-6（将建为 chat 模型） endpoint：https://openrouter.ai/api/v1');
  await settle();
  await shoot(t, app, 'import-dialog-light');

  // Two clicks while the import runs make one account.
  await rec.clear();
  await exec(app, `const b = document.evaluate(${JSON.stringify(importButton)}, document, null, 9, null).singleNodeValue; b.click(); b.click();`);
  await waitToast(app, '已导入「OR 账号」');
  const accounts = await ok(app, 'list_provider_accounts');
  assert.equal(accounts.length, 1);
  assert.equal((await rec.calls('save_provider_account')).length, 1);
  assert.deepEqual(await lastArgs(rec, 'save_provider_account'), {
    input: { name: 'OR 账号', protocol: 'openai', endpoint: 'https://openrouter.ai/api/v1', apiKey: 'sk-or-e2e', extra: '{"presetKey":"openrouter"}' },
  });
  assert.deepEqual(await lastArgs(rec, 'save_ai_model'), { input: { accountId: accounts[0].id, kind: 'chat', model: 'anthropic/claude-sonnet-4-6' } });
  await until(app, `document.querySelectorAll('.vl-model-row').length === 1`, 'the imported model');
  assert.deepEqual(await cards(app), [
    { title: 'OR 账号 OpenAI 兼容 已配 Key', endpoint: 'https://openrouter.ai/api/v1', models: ['对话 Chat anthropic/claude-sonnet-4-6'], empty: null },
  ]);

  // Dark theme look at the filled panel.
  await noToasts(app);
  await click(app, '.vl-header-right button[aria-label$="主题"], .vl-header-right button[aria-label="跟随系统"]');
  await click(app, '.vl-header-right button[aria-label$="主题"], .vl-header-right button[aria-label="跟随系统"]');
  await until(app, `document.documentElement.dataset.theme === 'dark'`, 'dark theme');
  await shoot(t, app, 'models-dark');
}, { timeout: 180000 });

/** Owns the X clipboard with `text` offered only as UTF8_STRING, as xclip does. */
async function ownClipboard(t, text) {
  const bin = path.resolve(path.dirname(appBinary()), '../../tests/e2e/clipboard_owner');
  const proc = spawn(bin, [text], { stdio: ['ignore', 'pipe', 'inherit'] });
  t.cleanups.push(() => proc.kill('SIGTERM'));
  await new Promise((resolve, reject) => {
    proc.stdout.on('data', (d) => String(d).includes('ready') && resolve());
    proc.on('error', reject);
    proc.on('exit', (code) => reject(new Error(`clipboard_owner exited ${code}`)));
  });
}

test('pages: models: 读剪贴板 finds text that the clipboard offers only as UTF8_STRING', async (t) => {
  const { app } = await openModels(t);
  await waitText(app, EMPTY);
  await clickText(app, '粘贴导入');
  await waitText(app, '粘贴导入 AI 配置');

  const profile = { kind: 'ai.profile', v: 1, data: { name: 'X 终端复制', provider: 'deepseek', apiKey: 'sk-utf8', model: 'deepseek-chat' } };
  await ownClipboard(t, JSON.stringify(profile));
  await clickText(app, '读剪贴板');
  await waitText(app, '已识别：X 终端复制');
  assert.equal(await exec(app, `return document.querySelector('.vl-import-text').value;`), JSON.stringify(profile));
  assert.equal((await toasts(app)).some((m) => m.startsWith('剪贴板为空') || m.startsWith('无法读取剪贴板')), false);
});
