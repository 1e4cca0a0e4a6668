import { Card, Select } from 'antd';
import { themeStore, type ThemeMode } from '../../stores/theme';
import { SettingRow } from './SettingRow';

const THEMES: { value: ThemeMode; label: string }[] = [
  { value: 'system', label: '跟随系统' },
  { value: 'light', label: '亮色' },
  { value: 'dark', label: '暗色' },
];

export function AppearanceTab() {
  const theme = themeStore((s) => s.theme);
  return (
    <Card size="small" title="外观">
      <SettingRow title="主题" description="暗色 / 亮色 / 跟随系统">
        <Select
          className="vl-select-theme"
          style={{ minWidth: 140 }}
          value={theme}
          options={THEMES}
          onChange={(v) => themeStore.getState().setTheme(v)}
        />
      </SettingRow>
      <SettingRow title="主题色" description="品牌蓝（默认）">
        <span className="vl-accent-dot" aria-label="主题色" />
      </SettingRow>
    </Card>
  );
}
