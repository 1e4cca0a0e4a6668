// What the panel sends: the account, test and model arguments built from
// the dialog forms. Empty optional members are left out, never sent empty.
import type { AiModelInput, ProviderAccountInput, ProviderTestConfig } from '../../../api/types';
import { findPreset } from './presets';
import type { ProfileAccount } from './profile';

export interface AccountForm {
  presetKey: string;
  name: string;
  protocol: string;
  endpoint: string;
  apiKey: string;
}

export interface ModelForm {
  kind: string;
  model: string;
  displayName: string;
}

const orNone = (v: string) => (v === '' ? undefined : v);

export const presetExtra = (presetKey: string) => JSON.stringify({ presetKey });

/** save_provider_account's input; `id` only when editing. An omitted key keeps the stored one. */
export function accountInput(form: AccountForm, id?: string): ProviderAccountInput {
  const input: ProviderAccountInput = { ...(id === undefined ? {} : { id }), name: form.name.trim(), protocol: form.protocol };
  const endpoint = orNone(form.endpoint.trim());
  const apiKey = orNone(form.apiKey.trim());
  if (endpoint !== undefined) input.endpoint = endpoint;
  if (apiKey !== undefined) input.apiKey = apiKey;
  input.extra = presetExtra(form.presetKey);
  return input;
}

/** test_provider_config's arguments; the model is the chosen preset's default, if it has one. */
export function testConfig(form: AccountForm): ProviderTestConfig {
  const config: ProviderTestConfig = { protocol: form.protocol, apiKey: form.apiKey.trim() };
  const endpoint = orNone(form.endpoint.trim());
  if (endpoint !== undefined) config.endpoint = endpoint;
  const model = orNone(findPreset(form.presetKey)?.defaultModel ?? '');
  if (model !== undefined) config.model = model;
  return config;
}

export function modelInput(accountId: string, form: ModelForm): AiModelInput {
  const input: AiModelInput = { accountId, kind: form.kind, model: form.model.trim() };
  const displayName = orNone(form.displayName.trim());
  if (displayName !== undefined) input.displayName = displayName;
  return input;
}

/** The new account of an import: everything as pasted, the preset key found for it. */
export function importAccountInput(account: ProfileAccount, presetKey: string): ProviderAccountInput {
  const input: ProviderAccountInput = { name: account.name, protocol: account.protocol };
  if (account.endpoint !== undefined) input.endpoint = account.endpoint;
  input.apiKey = account.apiKey;
  input.extra = presetExtra(presetKey);
  return input;
}

/** Form of the account dialog when it opens. */
export function newAccountForm(): AccountForm {
  const first = findPreset('anthropic')!;
  return { presetKey: first.key, name: first.label, protocol: first.protocol, endpoint: first.baseUrl ?? '', apiKey: '' };
}

export function editAccountForm(account: { name: string; protocol: string; endpoint: string | null }, presetKey: string | undefined): AccountForm {
  return { presetKey: presetKey ?? 'custom', name: account.name, protocol: account.protocol, endpoint: account.endpoint ?? '', apiKey: '' };
}

/** Choosing a preset replaces protocol, endpoint and name, also when editing. */
export function applyPreset(form: AccountForm, presetKey: string): AccountForm {
  const preset = findPreset(presetKey);
  if (!preset) return { ...form, presetKey };
  return { ...form, presetKey, protocol: preset.protocol, endpoint: preset.baseUrl ?? '', name: preset.label };
}
