// Right-click menus of table rows. The frame cancels the browser's own menu
// outside text fields, so these are the only right-click menus of the pages.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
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
}

export function useContextMenu<T>() {
  const [state, setState] = useState<ContextMenuState<T>>({ open: false, x: 0, y: 0 });
  const openAt = useCallback((record: T, event: ReactMouseEvent | MouseEvent) => {
    event.preventDefault();
    setState({ open: true, x: event.clientX, y: event.clientY, record });
  }, []);
  const close = useCallback(() => setState((s) => ({ ...s, open: false })), []);
  return { state, openAt, close };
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
  const { open, record } = state;

  useEffect(() => {
    if (!open) return;
    const inside = (e: Event) => !!menuRef.current && e.target instanceof Node && menuRef.current.contains(e.target);
    const onPress = (e: Event) => {
      if (!inside(e)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    const onAny = () => onClose();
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
  }, [open, onClose]);

  const items = (record !== undefined ? buildItems(record) : null) ?? [];
  const visible = open && record !== undefined && items.length > 0;

  const menu: MenuProps = {
    items: items as MenuProps['items'],
    onClick: ({ key }) => {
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
        if (!next) onClose();
      }}
      popupRender={(node) => <div ref={menuRef}>{node}</div>}
    >
      {/* One pixel, not zero: the pop-up aligns only to an anchor that has a size. */}
      <span style={{ position: 'fixed', left: state.x, top: state.y, width: 1, height: 1, pointerEvents: 'none' }} />
    </Dropdown>
  );
}
