import { create } from 'zustand';

export type ThemeMode = 'dark' | 'light' | 'system';

const CYCLE: readonly ThemeMode[] = ['dark', 'light', 'system'];

export function nextTheme(theme: ThemeMode): ThemeMode {
  return CYCLE[(CYCLE.indexOf(theme) + 1) % CYCLE.length];
}

interface ThemeState {
  theme: ThemeMode;
  sidebarCollapsed: boolean;
  toggleTheme: () => void;
  setTheme: (theme: ThemeMode) => void;
  toggleSidebar: () => void;
}

// Kept in memory only: a reload starts light with the sidebar expanded.
export const themeStore = create<ThemeState>()((set) => ({
  theme: 'light',
  sidebarCollapsed: false,
  toggleTheme: () => set((s) => ({ theme: nextTheme(s.theme) })),
  setTheme: (theme) => set({ theme }),
  toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
}));
