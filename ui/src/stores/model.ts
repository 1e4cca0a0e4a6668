import { create } from 'zustand';
import { modelApi } from '../api/model';
import type { AiModel, ProviderAccount } from '../api/types';

interface ModelState {
  accounts: ProviderAccount[];
  models: AiModel[];
  loading: boolean;
  refresh: () => Promise<void>;
}

export const modelStore = create<ModelState>()((set) => ({
  accounts: [],
  models: [],
  loading: false,
  refresh: async () => {
    set({ loading: true });
    try {
      // Both lists or neither: a failure keeps what was shown.
      const [accounts, models] = await Promise.all([modelApi.listAccounts(), modelApi.listModels()]);
      set({ accounts, models });
    } finally {
      set({ loading: false });
    }
  },
}));
