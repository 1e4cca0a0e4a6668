import { invoke } from '../lib/command';
import type { DemoSummary } from './types';

export const demoApi = {
  isSeeded: () => invoke<boolean>('is_demo_seeded'),
  seed: () => invoke<DemoSummary>('seed_demo_data'),
  clear: () => invoke<null>('clear_demo_data'),
};
