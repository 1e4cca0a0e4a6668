import { useEffect, useMemo, useRef } from 'react';
import { Menu, type MenuProps } from 'antd';
import { ShieldCheck } from 'lucide-react';
import { useLocation, useNavigate } from 'react-router';
import { themeStore } from '../stores/theme';
import { BrandMark } from './BrandMark';
import { MAIN_MENU, selectedMenuKey, SYSTEM_GROUP_LABEL, SYSTEM_MENU, type MenuEntry } from './menu';

const toItem = (e: MenuEntry) => ({ key: e.path, icon: e.icon, label: e.label });

const fold = () => themeStore.setState({ sidebarCollapsed: true });

/** `narrow`: the window is too narrow to give the open sidebar its own column. */
export function Sidebar({ narrow = false }: { narrow?: boolean }) {
  const collapsed = themeStore((s) => s.sidebarCollapsed);
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const panel = useRef<HTMLDivElement>(null);
  // Opened in a narrow window, the menu floats over the page below the
  // header and folds away again like a drawer.
  const floating = narrow && !collapsed;

  useEffect(() => {
    if (!floating) return;
    const onPointer = (e: PointerEvent) => {
      const target = e.target as Element | null;
      if (panel.current?.contains(target) || target?.closest?.('.vl-sidebar-toggle')) return;
      fold();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') fold();
    };
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [floating]);

  const items = useMemo<MenuProps['items']>(
    () => [
      ...MAIN_MENU.map(toItem),
      { type: 'group', key: 'system', label: SYSTEM_GROUP_LABEL, children: SYSTEM_MENU.map(toItem) },
    ],
    [],
  );

  return (
    <aside
      className={`vl-sidebar${collapsed ? ' vl-sidebar-collapsed' : ''}${floating ? ' vl-sidebar-floating' : ''}`}
      data-tour="sidebar"
    >
      <div className="vl-brand">
        <div className="vl-brand-mark">
          <BrandMark />
        </div>
        {!collapsed && !floating && (
          <div className="vl-brand-text">
            <div className="vl-brand-name">Velstrand</div>
            <div className="vl-brand-sub">岭帆 · 多店驾驶舱</div>
          </div>
        )}
      </div>
      <div className="vl-sidebar-panel" ref={panel}>
        <Menu
          className="vl-sidebar-menu"
          mode="inline"
          inlineCollapsed={collapsed}
          items={items}
          selectedKeys={[selectedMenuKey(pathname)]}
          onClick={({ key }) => {
            navigate(key);
            if (floating) fold();
          }}
        />
        {!collapsed && (
          <div className="vl-sidebar-foot">
            <ShieldCheck size={16} color="var(--success)" />
            <span>凭据本地加密 · 数据不上云</span>
          </div>
        )}
      </div>
    </aside>
  );
}
