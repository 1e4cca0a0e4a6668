import { invoke } from '../lib/command';
import type { AiModel, AiModelInput, ProviderAccount, ProviderAccountInput, ProviderTestConfig } from './types';

export const modelApi = {
  listAccounts: () => invoke<ProviderAccount[]>('list_provider_accounts'),
  saveAccount: (input: ProviderAccountInput) => invoke<string>('save_provider_account', { input }),
  deleteAccount: (id: string) => invoke<null>('delete_provider_account', { id }),
  listModels: (accountId?: string) => invoke<AiModel[]>('list_ai_models', { accountId }),
  saveModel: (input: AiModelInput) => invoke<string>('save_ai_model', { input }),
  deleteModel: (id: string) => invoke<null>('delete_ai_model', { id }),
  setModelEnabled: (id: string, enabled: boolean) => invoke<null>('set_ai_model_enabled', { id, enabled }),
  setDefaultModel: (id: string) => invoke<null>('set_default_ai_model', { id }),
  getActiveModel: (kind: string) => invoke<AiModel | null>('get_active_ai_model', { kind }),
  testConnection: (modelId: string) => invoke<string>('test_model_connection', { modelId }),
  // Only the four connection members are sent, whatever else the form holds.
  testConfig: ({ protocol, endpoint, apiKey, model }: ProviderTestConfig) =>
    invoke<string>('test_provider_config', { protocol, endpoint, apiKey, model }),
};
