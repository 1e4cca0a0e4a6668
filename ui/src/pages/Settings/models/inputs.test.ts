import { describe, expect, it } from 'vitest';
import { accountInput, applyPreset, editAccountForm, importAccountInput, modelInput, newAccountForm, testConfig } from './inputs';
import { kindLabel, PRESET_OPTIONS, presetOfExtra, PRESETS } from './presets';

describe('presets', () => {
  it('offers 16 presets in 4 groups, in table order', () => {
    expect(PRESET_OPTIONS.map((g) => [g.label, g.options.map((o) => o.value)])).toEqual([
      ['国际大模型', ['anthropic', 'openai', 'gemini', 'xai', 'groq']],
      ['国内大模型', ['deepseek', 'qwen', 'moonshot', 'zhipu', 'doubao', 'ernie', 'hunyuan', 'minimax']],
      ['聚合平台（一 Key 多模型）', ['siliconflow', 'openrouter']],
      ['自定义', ['custom']],
    ]);
    // Every base address is a secure address; only anthropic and custom have none.
    expect(PRESETS.filter((p) => !p.baseUrl).map((p) => p.key)).toEqual(['anthropic', 'custom']);
    for (const p of PRESETS) if (p.baseUrl) expect(p.baseUrl).toMatch(/^https:\/\/[^/]+\//);
  });

  it.each([
    ['{"presetKey":"deepseek"}', 'deepseek'],
    ['{"presetKey":"nope"}', undefined],
    ['{"other":1}', undefined],
    ['not json', undefined],
    ['null', undefined],
    ['', undefined],
    [null, undefined],
  ])('the preset of extra %j is %s', (extra, key) => {
    expect(presetOfExtra(extra)?.key).toBe(key);
  });

  it('labels offered kinds and shows any other kind raw', () => {
    expect([kindLabel('chat'), kindLabel('tts'), kindLabel('embedding')]).toEqual(['对话 Chat', '语音 TTS', 'embedding']);
  });
});

describe('account form', () => {
  it('starts a new account on the first preset', () => {
    expect(newAccountForm()).toEqual({ presetKey: 'anthropic', name: 'Anthropic Claude', protocol: 'anthropic', endpoint: '', apiKey: '' });
  });

  it('edits an account on its preset, or custom without one', () => {
    const acct = { name: 'x', protocol: 'openai', endpoint: null };
    expect(editAccountForm(acct, 'qwen')).toEqual({ presetKey: 'qwen', name: 'x', protocol: 'openai', endpoint: '', apiKey: '' });
    expect(editAccountForm(acct, undefined).presetKey).toBe('custom');
  });

  it.each([
    ['deepseek', { protocol: 'openai', endpoint: 'https://api.deepseek.com/v1', name: 'DeepSeek 深度求索' }],
    ['anthropic', { protocol: 'anthropic', endpoint: '', name: 'Anthropic Claude' }],
    ['custom', { protocol: 'openai', endpoint: '', name: '自定义端点（OpenAI 兼容）' }],
  ])('choosing %s replaces protocol, endpoint and name, keeping the key', (key, replaced) => {
    const form = { presetKey: 'openai', name: '我的账号', protocol: 'anthropic', endpoint: 'http://mine', apiKey: 'sk-1' };
    expect(applyPreset(form, key)).toEqual({ ...replaced, presetKey: key, apiKey: 'sk-1' });
  });
});

describe('what the panel sends', () => {
  const form = { presetKey: 'custom', name: ' 本地 ', protocol: 'openai', endpoint: ' http://127.0.0.1:9/v1 ', apiKey: ' sk-9 ' };

  it.each([
    ['new, everything given', form, undefined, { name: '本地', protocol: 'openai', endpoint: 'http://127.0.0.1:9/v1', apiKey: 'sk-9', extra: '{"presetKey":"custom"}' }],
    ['edited, blank endpoint and key left out', { ...form, endpoint: '  ', apiKey: '' }, 'a1', { id: 'a1', name: '本地', protocol: 'openai', extra: '{"presetKey":"custom"}' }],
  ])('account input: %s', (_case, f, id, sent) => {
    expect(accountInput(f, id)).toStrictEqual(sent);
  });

  it.each([
    ['custom has no model', form, { protocol: 'openai', apiKey: 'sk-9', endpoint: 'http://127.0.0.1:9/v1' }],
    ['custom switched to anthropic still has none', { ...form, protocol: 'anthropic', endpoint: '' }, { protocol: 'anthropic', apiKey: 'sk-9' }],
    ['a preset sends its default model', { ...form, presetKey: 'openrouter' }, { protocol: 'openai', apiKey: 'sk-9', endpoint: 'http://127.0.0.1:9/v1', model: 'anthropic/claude-sonnet-4-6' }],
  ])('test config: %s', (_case, f, sent) => {
    expect(testConfig(f)).toStrictEqual(sent);
  });

  it.each([
    [{ kind: 'chat', model: ' gpt-4o ', displayName: ' ' }, { accountId: 'a1', kind: 'chat', model: 'gpt-4o' }],
    [{ kind: 'tts', model: 'm', displayName: ' 朗读 ' }, { accountId: 'a1', kind: 'tts', model: 'm', displayName: '朗读' }],
  ])('model input %#', (f, sent) => {
    expect(modelInput('a1', f)).toStrictEqual(sent);
  });

  it('imports the account exactly as pasted, without an endpoint when none', () => {
    const account = { name: ' n ', protocol: 'openai' as const, model: 'm', apiKey: ' k ' };
    expect(importAccountInput(account, 'custom')).toStrictEqual({ name: ' n ', protocol: 'openai', apiKey: ' k ', extra: '{"presetKey":"custom"}' });
    expect(importAccountInput({ ...account, endpoint: 'e' }, 'x').endpoint).toBe('e');
  });
});
