import { afterEach, describe, expect, it } from 'vitest';
import { installShell } from '../test/shell';
import { configApi } from './config';
import { demoApi } from './demo';
import { modelApi } from './model';
import { productApi } from './product';
import { roleApi } from './role';
import { storeApi } from './store';
import { systemApi } from './system';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => shell?.uninstall());

// What each wrapper operation puts on the wire: the command and its exact keys.
const CASES: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ['storeApi.list()', () => storeApi.list(), 'list_stores', {}],
  ['storeApi.list(g)', () => storeApi.list('g1'), 'list_stores', { groupId: 'g1' }],
  ['storeApi.update', () => storeApi.update('s1', { sellerId: 'a', marketplaceId: 'm', displayName: 'n', currency: 'USD' }), 'update_store', { id: 's1', input: { sellerId: 'a', marketplaceId: 'm', displayName: 'n', currency: 'USD' } }],
  ['storeApi.addAuthorization', () => storeApi.addAuthorization({ displayName: 'n', region: 'NA', marketplaceId: 'm', currency: 'USD', lwaClientId: 'c', lwaClientSecret: 's', refreshToken: 'r' }), 'add_store_authorization', { input: { displayName: 'n', region: 'NA', marketplaceId: 'm', currency: 'USD', lwaClientId: 'c', lwaClientSecret: 's', refreshToken: 'r' } }],
  ['storeApi.deleteGroup', () => storeApi.deleteGroup('g1'), 'delete_store_group', { id: 'g1' }],
  ['storeApi.listMarketplaces', () => storeApi.listMarketplaces(), 'list_marketplaces', {}],
  ['configApi.set', () => configApi.set('onboarding_seen', '1'), 'set_config', { key: 'onboarding_seen', value: '1' }],
  ['configApi.delete', () => configApi.delete('k'), 'delete_config', { key: 'k' }],
  ['roleApi.setCurrent', () => roleApi.setCurrent('finance'), 'set_current_role', { role: 'finance' }],
  ['demoApi.seed', () => demoApi.seed(), 'seed_demo_data', {}],
  ['modelApi.listModels()', () => modelApi.listModels(), 'list_ai_models', {}],
  ['modelApi.setModelEnabled', () => modelApi.setModelEnabled('m1', false), 'set_ai_model_enabled', { id: 'm1', enabled: false }],
  ['modelApi.getActiveModel', () => modelApi.getActiveModel('chat'), 'get_active_ai_model', { kind: 'chat' }],
  ['modelApi.testConnection', () => modelApi.testConnection('m1'), 'test_model_connection', { modelId: 'm1' }],
  ['productApi.list()', () => productApi.list(), 'list_products', {}],
  ['productApi.get', () => productApi.get('s1', 'B01'), 'get_product', { storeId: 's1', asin: 'B01' }],
  ['systemApi.getSystemInfo', () => systemApi.getSystemInfo(), 'get_system_info', {}],
];

describe('wrapper objects', () => {
  it.each(CASES)('%s calls its command with exactly its keys', async (_name, call, cmd, args) => {
    shell = installShell({ [cmd]: () => null });
    await call();
    expect(shell.calls).toEqual([{ cmd, args }]);
  });

  it('testConfig sends only the four connection members of the given object', async () => {
    shell = installShell({ test_provider_config: () => '连接成功（/models 可访问）' });
    const form = { name: 'acct', protocol: 'openai', endpoint: 'https://api.example', apiKey: 'sk-1', model: undefined, extra: '{}' };
    await expect(modelApi.testConfig(form)).resolves.toBe('连接成功（/models 可访问）');
    expect(shell.calls).toEqual([
      { cmd: 'test_provider_config', args: { protocol: 'openai', endpoint: 'https://api.example', apiKey: 'sk-1' } },
    ]);
  });
});
