import type { ReactNode } from 'react';
import { Button, Tooltip } from 'antd';
import { Monitor, Moon, Sun } from 'lucide-react';
import { themeStore, type ThemeMode } from '../stores/theme';

const LOOK: Record<ThemeMode, { icon: ReactNode; tip: string }> = {
  dark: { icon: <Moon size={16} />, tip: '暗色主题' },
  light: { icon: <Sun size={16} />, tip: '亮色主题' },
  system: { icon: <Monitor size={16} />, tip: '跟随系统' },
};

export function ThemeToggle() {
  const theme = themeStore((s) => s.theme);
  const toggleTheme = themeStore((s) => s.toggleTheme);
  const { icon, tip } = LOOK[theme];
  return (
    <Tooltip title={tip}>
      {/* The icon changes under the pointer on every click; were it the
          hovered element, its removal would lose the pointer's leave and
          keep the tip open. */}
      <Button type="text" className="vl-theme-toggle" icon={icon} onClick={toggleTheme} aria-label={tip} />
    </Tooltip>
  );
}
