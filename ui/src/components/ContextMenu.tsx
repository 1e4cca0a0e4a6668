// Right-click menus of table rows. The frame cancels the browser's own menu
// outside text fields, so these are the only right-click menus of the pages.
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
  type ReactNode,
} from 'react';
import { Dropdown } from 'antd';
import type { MenuProps } from 'antd';
import { feedback } from '../lib/feedback';

/** Writes text to the clipboard and says so; never rejects. */
export async function copyText(text: string, label = ''): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    void feedback.message.success(`已复制${label}`);
  } catch {
    void feedback.message.error('复制失败');
  }
}

export interface ContextMenuState<T> {
  open: boolean;
  x: number;
  y: number;
  record?: T;
  /** The row whose menu was opened from the keyboard: the menu takes the focus and gives it back to it. */
  returnFocus?: HTMLElement;
}

/** What opens a row's menu: a right click, or the context-menu key / Shift+F10 on the focused row. */
export type RowMenuEvent = ReactMouseEvent | MouseEvent | ReactKeyboardEvent;

export function useContextMenu<T>() {
  const [state, setState] = useState<ContextMenuState<T>>({ open: false, x: 0, y: 0 });
  const openAt = useCallback((record: T, event: RowMenuEvent) => {
    event.preventDefault();
    if ('clientX' in event) {
      setState({ open: true, x: event.clientX, y: event.clientY, record });
      return;
    }
    // From the keyboard there is no pointer: open under the start of the row.
    const row = event.currentTarget as HTMLElement;
    const box = row.getBoundingClientRect();
    setState({ open: true, x: box.left + 16, y: box.bottom, record, returnFocus: row });
  }, []);
  const close = useCallback(() => setState((s) => ({ ...s, open: false })), []);
  return { state, openAt, close };
}

/**
 * Makes a row reachable by keyboard: Tab focuses it, Enter does what a click
 * on it does (`activate`), and the context-menu key or Shift+F10 opens its
 * menu. Keys pressed on the row's own buttons stay theirs.
 */
export function rowKeyProps<T>(
  record: T,
  openMenu: (record: T, event: RowMenuEvent) => void,
  activate?: (record: T) => void,
) {
  return {
    tabIndex: 0,
    onContextMenu: (e: ReactMouseEvent) => openMenu(record, e),
    onKeyDown: (e: ReactKeyboardEvent) => {
      if (e.target !== e.currentTarget) return;
      if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) {
        openMenu(record, e);
      } else if (e.key === 'Enter' && activate) {
        e.preventDefault();
        activate(record);
      }
    },
  };
}

export type ContextMenuItem =
  | { key: string; label: ReactNode; icon?: ReactNode; disabled?: boolean }
  | { type: 'divider' };

interface Props<T> {
  state: ContextMenuState<T>;
  onClose: () => void;
  buildItems: (record: T) => ContextMenuItem[] | null | undefined;
  onSelect: (key: string, record: T) => void;
}

export function ContextMenu<T>({ state, onClose, buildItems, onSelect }: Props<T>) {
  const menuRef = useRef<HTMLDivElement>(null);
  const { open, record, returnFocus } = state;

  // Closing a menu opened from the keyboard puts the focus back on its row,
  // unless the focus has already moved on to something else.
  const closeMenu = useCallback(() => {
    const active = document.activeElement;
    const stranded = !active || active === document.body || !!menuRef.current?.contains(active);
    if (returnFocus?.isConnected && stranded) returnFocus.focus();
    onClose();
  }, [onClose, returnFocus]);

  useEffect(() => {
    if (!open) return;
    const inside = (e: Event) => !!menuRef.current && e.target instanceof Node && menuRef.current.contains(e.target);
    const onPress = (e: Event) => {
      if (!inside(e)) closeMenu();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') closeMenu();
    };
    const onAny = () => closeMenu();
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('contextmenu', onPress, true);
    document.addEventListener('keydown', onKey, true);
    window.addEventListener('resize', onAny, true);
    document.addEventListener('scroll', onAny, true);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('contextmenu', onPress, true);
      document.removeEventListener('keydown', onKey, true);
      window.removeEventListener('resize', onAny, true);
      document.removeEventListener('scroll', onAny, true);
    };
  }, [open, closeMenu]);

  const items = (record !== undefined ? buildItems(record) : null) ?? [];
  const visible = open && record !== undefined && items.length > 0;

  // Opened from the keyboard: the first item takes the focus, so the arrow
  // keys move through the menu and Enter picks. The pop-up mounts a few
  // frames after opening.
  useEffect(() => {
    if (!visible || !returnFocus) return;
    let frame = 0;
    let tries = 0;
    const focusFirst = () => {
      const first = menuRef.current?.querySelector<HTMLElement>('[role="menuitem"]:not([aria-disabled="true"])');
      first?.focus();
      // A pop-up still hidden by its entry animation refuses the focus: try again.
      if (!first || document.activeElement !== first) {
        if (++tries < 60) frame = requestAnimationFrame(focusFirst);
      }
    };
    frame = requestAnimationFrame(focusFirst);
    return () => cancelAnimationFrame(frame);
  }, [visible, returnFocus]);

  const menu: MenuProps = {
    items: items as MenuProps['items'],
    onClick: ({ key }) => {
      // The row gets the focus back before the action runs, so a dialog the
      // action opens returns it there when it closes.
      if (returnFocus?.isConnected) returnFocus.focus();
      if (record !== undefined) onSelect(key, record);
      onClose();
    },
  };

  return (
    <Dropdown
      open={visible}
      trigger={[]}
      menu={menu}
      onOpenChange={(next) => {
        if (!next) closeMenu();
      }}
      popupRender={(node) => <div ref={menuRef}>{node}</div>}
    >
      {/* One pixel, not zero: the pop-up aligns only to an anchor that has a size. */}
      <span style={{ position: 'fixed', left: state.x, top: state.y, width: 1, height: 1, pointerEvents: 'none' }} />
    </Dropdown>
  );
}
