import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { ThemeMode } from '../stores/theme';
import { useResolvedTheme } from './useResolvedTheme';

// A desktop whose colour-scheme preference the test can flip.
function desktop(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  };
  const saved = window.matchMedia;
  window.matchMedia = (() => query) as unknown as typeof window.matchMedia;
  return {
    flip(next: boolean) {
      dark = next;
      act(() => listeners.forEach((fn) => fn()));
    },
    listening: () => listeners.size,
    restore: () => (window.matchMedia = saved),
  };
}

let os: ReturnType<typeof desktop>;
afterEach(() => {
  cleanup();
  os.restore();
});

describe('useResolvedTheme', () => {
  it('follows the desktop while the theme is "system", without a reload', () => {
    os = desktop(false);
    const { result } = renderHook(() => useResolvedTheme('system'));
    expect(result.current).toBe('light');
    os.flip(true);
    expect(result.current).toBe('dark');
    os.flip(false);
    expect(result.current).toBe('light');
  });

  it('ignores the desktop for an explicit theme and stops listening', () => {
    os = desktop(true);
    const { result, rerender } = renderHook(({ mode }: { mode: ThemeMode }) => useResolvedTheme(mode), {
      initialProps: { mode: 'system' },
    });
    expect(result.current).toBe('dark');
    rerender({ mode: 'light' });
    expect(result.current).toBe('light');
    expect(os.listening()).toBe(0);
    os.flip(false);
    expect(result.current).toBe('light');
  });
});
