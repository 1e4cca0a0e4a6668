import { invoke } from '../lib/command';
import type { SystemInfo } from './types';

export const systemApi = {
  getSystemInfo: () => invoke<SystemInfo>('get_system_info'),
};
