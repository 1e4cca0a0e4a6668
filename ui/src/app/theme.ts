import { theme, type ThemeConfig } from 'antd';

export type ResolvedTheme = 'dark' | 'light';

// The same list as --font-ui in global.css.
const FONT_UI = "Arial, 'Noto Sans SC', sans-serif";

const PALETTES = {
  dark: {
    primary: '#5090f0',
    success: '#5ec26a',
    warning: '#e8c44a',
    error: '#f0554a',
    container: '#232325',
    elevated: '#2a2a2d',
    layout: '#1a1a1c',
    text: '#dcdcde',
    textSecondary: '#a0a0a4',
    textTertiary: '#707074',
    border: '#353538',
    borderSecondary: '#2a2a2d',
    tooltipBg: '#2a2a2d',
    tooltipText: '#dcdcde',
    legible: '#9a9a9e',
    menuSelectedBg: '#2a4a82',
    menuSelectedText: '#ffffff',
  },
  light: {
    primary: '#2563eb',
    success: '#10b981',
    warning: '#f59e0b',
    error: '#ef4444',
    container: '#ffffff',
    elevated: '#ffffff',
    layout: '#f5f7fb',
    text: '#1d2129',
    textSecondary: '#646c79',
    textTertiary: '#a9b0bd',
    border: '#e8eaf0',
    borderSecondary: '#eef1f6',
    tooltipBg: '#1d2129',
    tooltipText: '#ffffff',
    legible: '#5c6470',
    menuSelectedBg: '#eff4ff',
    menuSelectedText: '#1d4ed8',
  },
} as const;

/** The component library's token set for a resolved theme. */
export function themeConfig(mode: ResolvedTheme): ThemeConfig {
  const p = PALETTES[mode];
  return {
    algorithm: mode === 'dark' ? theme.darkAlgorithm : theme.defaultAlgorithm,
    // A fixed class per theme instead of a render id: the frame drawn into the
    // index page at build time then matches what the page renders.
    cssVar: { key: `css-var-${mode}` },
    token: {
      colorPrimary: p.primary,
      colorInfo: p.primary,
      colorSuccess: p.success,
      colorWarning: p.warning,
      colorError: p.error,
      colorBgContainer: p.container,
      colorBgElevated: p.elevated,
      colorBgLayout: p.layout,
      colorText: p.text,
      colorTextSecondary: p.textSecondary,
      colorTextTertiary: p.textTertiary,
      colorBorder: p.border,
      colorBorderSecondary: p.borderSecondary,
      borderRadius: 6,
      borderRadiusSM: 3,
      borderRadiusLG: 8,
      fontSize: 13,
      controlHeight: 32,
      controlHeightSM: 24,
      controlHeightLG: 40,
      fontFamily: FONT_UI,
    },
    components: {
      Button: { borderRadius: 6 },
      Input: { borderRadius: 6 },
      Select: { borderRadius: 6 },
      // Empty tables say so in a colour that reads at 4.5 : 1.
      Table: { borderRadius: 6, colorTextDisabled: p.legible },
      Modal: { borderRadiusLG: 12 },
      Tooltip: { colorBgSpotlight: p.tooltipBg, colorTextLightSolid: p.tooltipText },
      // The collapsed sidebar is 60 px wide; the selected entry reads at 4.5 : 1.
      Menu: { collapsedWidth: 60, itemSelectedBg: p.menuSelectedBg, itemSelectedColor: p.menuSelectedText },
      Empty: { colorTextDescription: p.legible },
      List: { colorTextDisabled: p.legible },
      // Tags at the component font size, not the library's derived 10 px.
      Tag: { fontSizeSM: 13 },
    },
  };
}
