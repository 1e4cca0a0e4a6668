import { create } from 'zustand';

// Choices of the settings page; they have no effect elsewhere (the pages are
// Chinese only and closing always hides the window to the tray).
interface SettingsState {
  language: string;
  closeBehavior: string;
  setLanguage: (language: string) => void;
  setCloseBehavior: (value: string) => void;
}

export const settingsStore = create<SettingsState>()((set) => ({
  language: 'zh-CN',
  closeBehavior: 'minimize',
  setLanguage: (language) => set({ language }),
  setCloseBehavior: (closeBehavior) => set({ closeBehavior }),
}));
