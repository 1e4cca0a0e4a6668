import { invoke } from '../lib/command';
import type { AppConfig } from './types';

// Settings entries; used inside the shell only.
export const configApi = {
  getAll: () => invoke<AppConfig[]>('get_all_config'),
  get: (key: string) => invoke<string>('get_config', { key }),
  set: (key: string, value: string) => invoke<null>('set_config', { key, value }),
  delete: (key: string) => invoke<null>('delete_config', { key }),
};
