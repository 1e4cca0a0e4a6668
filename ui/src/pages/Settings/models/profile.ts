// The ai.profile text that other programs export: parsing, protocol
// inference and the preset an import links to.
import { PRESETS, presetHost } from './presets';

export const PROFILE_VERSION = 1;

export const PROFILE_PLACEHOLDER = JSON.stringify(
  {
    kind: 'ai.profile',
    v: PROFILE_VERSION,
    data: { name: '...', provider: '...', baseURL: '...', apiKey: '...', model: '...' },
  },
  null,
  2,
);

/** What an import creates: the account input (as pasted) and its chat model. */
export interface ProfileAccount {
  name: string;
  protocol: 'anthropic' | 'openai';
  endpoint?: string;
  model: string;
  apiKey: string;
}

export type ProfileResult = { ok: true; provider: string; account: ProfileAccount } | { ok: false; reason: string };

type Obj = Record<string, unknown>;

const isObject = (v: unknown): v is Obj => typeof v === 'object' && v !== null;
const textOf = (v: unknown) => (typeof v === 'string' ? v : '');
const shown = (v: unknown) => (v === undefined || v === null ? '缺失' : typeof v === 'string' ? v : JSON.stringify(v));

export function inferProtocol(provider: string, model: string): 'anthropic' | 'openai' {
  const p = provider.trim().toLowerCase();
  if (p.includes('anthropic') || p.includes('claude')) return 'anthropic';
  return model.trim().toLowerCase().startsWith('claude-') ? 'anthropic' : 'openai';
}

/** Preset of an imported account: anthropic, else the first preset whose host the endpoint holds, else custom. */
export function importPresetKey(protocol: string, endpoint: string | undefined): string {
  if (protocol === 'anthropic') return 'anthropic';
  const where = (endpoint ?? '').trim().toLowerCase();
  const hit = PRESETS.find((p) => {
    const host = presetHost(p);
    return host !== undefined && where.includes(host);
  });
  return hit?.key ?? 'custom';
}

/** The parse of a pasted text; null for a blank text (no alert at all). */
export function parseProfile(text: string): ProfileResult | null {
  if (text.trim() === '') return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (e) {
    return { ok: false, reason: `不是有效的 JSON：${e instanceof Error ? e.message : String(e)}` };
  }
  if (!isObject(value)) return { ok: false, reason: '不是 JSON 对象' };
  if (value.kind !== 'ai.profile') return { ok: false, reason: `不是 ai.profile 协议（kind=${shown(value.kind)}）` };
  if (value.v !== PROFILE_VERSION) {
    return { ok: false, reason: `不支持的协议版本 v${shown(value.v)}（本应用支持 v${PROFILE_VERSION}）` };
  }
  const data = value.data;
  if (!isObject(data)) return { ok: false, reason: 'data 字段缺失或非对象' };

  const name = textOf(data.name);
  const provider = textOf(data.provider);
  const model = textOf(data.model);
  const apiKey = textOf(data.apiKey);
  const base = [data.baseURL, data.baseUrl, data.base_url].find((v) => v !== undefined && v !== null);
  const endpoint = base === undefined ? '' : String(base);

  if ([name, provider, model].some((v) => v.trim() === '')) {
    return { ok: false, reason: '缺少必填字段（name / provider / model）' };
  }
  if (apiKey.trim() === '') return { ok: false, reason: '缺少 apiKey（导入账号需要 API Key）' };

  const account: ProfileAccount = { name, protocol: inferProtocol(provider, model), model, apiKey };
  if (endpoint !== '') account.endpoint = endpoint;
  return { ok: true, provider, account };
}
