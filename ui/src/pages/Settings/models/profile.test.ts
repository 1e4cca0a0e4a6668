import { describe, expect, it } from 'vitest';
import { importPresetKey, inferProtocol, parseProfile } from './profile';

const profile = (data: unknown, over: Record<string, unknown> = {}) => JSON.stringify({ kind: 'ai.profile', v: 1, data, ...over });
const DATA = { name: '我的 OpenRouter', provider: 'openrouter', baseURL: 'https://openrouter.ai/api/v1', apiKey: 'sk-or-1', model: 'anthropic/claude-sonnet-4-6' };

describe('parseProfile refusals, first failing step wins', () => {
  it.each([
    ['not JSON', '{kind:', /^不是有效的 JSON：.+/],
    ['null', 'null', '不是 JSON 对象'],
    ['a number', '42', '不是 JSON 对象'],
    ['a text', '"ai.profile"', '不是 JSON 对象'],
    ['an array (passes the object step, no kind)', '[1, 2]', '不是 ai.profile 协议（kind=缺失）'],
    ['kind missing', JSON.stringify({ v: 1, data: DATA }), '不是 ai.profile 协议（kind=缺失）'],
    ['kind null', JSON.stringify({ kind: null, v: 1, data: DATA }), '不是 ai.profile 协议（kind=缺失）'],
    ['another kind', profile(DATA, { kind: 'cc-switch' }), '不是 ai.profile 协议（kind=cc-switch）'],
    ['version 2', profile(DATA, { v: 2 }), '不支持的协议版本 v2（本应用支持 v1）'],
    ['version as the text "1"', profile(DATA, { v: '1' }), '不支持的协议版本 v1（本应用支持 v1）'],
    ['no data', JSON.stringify({ kind: 'ai.profile', v: 1 }), 'data 字段缺失或非对象'],
    ['data a text', profile('x'), 'data 字段缺失或非对象'],
    ['no name', profile({ ...DATA, name: '' }), '缺少必填字段（name / provider / model）'],
    ['provider not a text', profile({ ...DATA, provider: 7 }), '缺少必填字段（name / provider / model）'],
    ['blank model', profile({ ...DATA, model: '  ' }), '缺少必填字段（name / provider / model）'],
    ['no key', profile({ ...DATA, apiKey: undefined }), '缺少 apiKey（导入账号需要 API Key）'],
    ['key not a text', profile({ ...DATA, apiKey: 123 }), '缺少 apiKey（导入账号需要 API Key）'],
  ])('%s', (_case, text, reason) => {
    const r = parseProfile(text);
    expect(r?.ok).toBe(false);
    if (r && !r.ok) expect(r.reason).toMatch(reason instanceof RegExp ? reason : new RegExp(`^${reason.replace(/[()|.?*+[\]]/g, '\\$&')}$`));
  });

  it('gives no result at all for a blank text', () => {
    expect(parseProfile('  \n ')).toBeNull();
  });
});

describe('parseProfile success', () => {
  it('keeps every value as pasted, untrimmed, and infers the protocol', () => {
    const r = parseProfile(profile({ ...DATA, name: ' 我的 OpenRouter ', apiKey: ' sk-or-1 ' }));
    expect(r).toEqual({
      ok: true,
      provider: 'openrouter',
      account: { name: ' 我的 OpenRouter ', protocol: 'openai', endpoint: 'https://openrouter.ai/api/v1', model: 'anthropic/claude-sonnet-4-6', apiKey: ' sk-or-1 ' },
    });
  });

  it.each([
    ['baseURL before baseUrl and base_url', { baseURL: 'a', baseUrl: 'b', base_url: 'c' }, 'a'],
    ['a null baseURL falls through to baseUrl', { baseURL: null, baseUrl: 'b', base_url: 'c' }, 'b'],
    ['base_url last', { base_url: 'c' }, 'c'],
    ['a number turned into text', { baseUrl: 8080 }, '8080'],
    ['absent gives no endpoint', {}, undefined],
    ['empty gives no endpoint', { baseURL: '' }, undefined],
  ])('base address: %s', (_case, base, endpoint) => {
    const { baseURL: _drop, ...rest } = DATA;
    const r = parseProfile(profile({ ...rest, ...base }));
    expect(r?.ok && r.account.endpoint).toBe(endpoint);
  });
});

describe('inferProtocol', () => {
  it.each([
    ['anthropic', 'x', 'anthropic'],
    [' Claude_Code ', 'x', 'anthropic'],
    ['claude-code', 'x', 'anthropic'],
    ['openai', ' Claude-3-opus', 'anthropic'],
    ['openrouter', 'anthropic/claude-sonnet-4-6', 'openai'],
    ['deepseek', 'deepseek-chat', 'openai'],
  ])('provider %j, model %j → %s', (provider, model, protocol) => {
    expect(inferProtocol(provider, model)).toBe(protocol);
  });
});

describe('importPresetKey', () => {
  it.each([
    ['anthropic', undefined, 'anthropic'],
    ['anthropic', 'https://openrouter.ai/api/v1', 'anthropic'],
    ['openai', ' HTTPS://OpenRouter.ai/api/v1 ', 'openrouter'],
    ['openai', 'https://api.deepseek.com', 'deepseek'],
    ['openai', 'http://127.0.0.1:9000/v1', 'custom'],
    ['openai', undefined, 'custom'],
  ])('%s at %j → %s', (protocol, endpoint, key) => {
    expect(importPresetKey(protocol, endpoint)).toBe(key);
  });
});
