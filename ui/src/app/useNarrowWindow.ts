import { useEffect, useRef, useState } from 'react';
import { themeStore } from '../stores/theme';

/**
 * Below this window width the open sidebar would squeeze the header's
 * controls, so it folds to its icon rail, as admin consoles do below their
 * large breakpoint; opened by hand it floats over the page instead.
 */
export const NARROW_WINDOW_QUERY = '(max-width: 1199px)';

const matches = () => window.matchMedia?.(NARROW_WINDOW_QUERY).matches ?? false;

/** Whether the window is narrow; folds the sidebar on the way in and restores it on the way out. */
export function useNarrowWindow(): boolean {
  const [narrow, setNarrow] = useState(matches);
  const before = useRef<boolean | null>(null);

  useEffect(() => {
    if (!window.matchMedia) return;
    const query = window.matchMedia(NARROW_WINDOW_QUERY);
    const onChange = () => setNarrow(query.matches);
    query.addEventListener('change', onChange);
    onChange();
    return () => query.removeEventListener('change', onChange);
  }, []);

  useEffect(() => {
    if (narrow) {
      before.current = themeStore.getState().sidebarCollapsed;
      themeStore.setState({ sidebarCollapsed: true });
    } else if (before.current !== null) {
      themeStore.setState({ sidebarCollapsed: before.current });
      before.current = null;
    }
  }, [narrow]);

  return narrow;
}
