import { create } from 'zustand';

export type DateRange = 'today' | '7d' | '30d';

export const ALL = 'all';
export const ALL_STORES_LABEL = '全部店铺';

// The header's store, group and date-range choice. No page reads it: every
// business page keeps its own store filter.
interface SelectionState {
  currentStoreId: string;
  currentStoreLabel: string;
  currentGroup: string;
  dateRange: DateRange;
  setCurrentStore: (id: string, label: string) => void;
  setCurrentGroup: (id: string) => void;
  setDateRange: (value: DateRange) => void;
}

export const selectionStore = create<SelectionState>()((set) => ({
  currentStoreId: ALL,
  currentStoreLabel: ALL_STORES_LABEL,
  currentGroup: ALL,
  dateRange: 'today',
  setCurrentStore: (currentStoreId, currentStoreLabel) => set({ currentStoreId, currentStoreLabel }),
  setCurrentGroup: (currentGroup) => set({ currentGroup }),
  setDateRange: (dateRange) => set({ dateRange }),
}));
