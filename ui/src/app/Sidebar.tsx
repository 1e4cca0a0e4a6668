import { useMemo } from 'react';
import { Menu, type MenuProps } from 'antd';
import { ShieldCheck } from 'lucide-react';
import { useLocation, useNavigate } from 'react-router';
import { themeStore } from '../stores/theme';
import { BrandMark } from './BrandMark';
import { MAIN_MENU, selectedMenuKey, SYSTEM_GROUP_LABEL, SYSTEM_MENU, type MenuEntry } from './menu';

const toItem = (e: MenuEntry) => ({ key: e.path, icon: e.icon, label: e.label });

export function Sidebar() {
  const collapsed = themeStore((s) => s.sidebarCollapsed);
  const { pathname } = useLocation();
  const navigate = useNavigate();

  const items = useMemo<MenuProps['items']>(
    () => [
      ...MAIN_MENU.map(toItem),
      { type: 'group', key: 'system', label: SYSTEM_GROUP_LABEL, children: SYSTEM_MENU.map(toItem) },
    ],
    [],
  );

  return (
    <aside className={`vl-sidebar${collapsed ? ' vl-sidebar-collapsed' : ''}`} data-tour="sidebar">
      <div className="vl-brand">
        <div className="vl-brand-mark">
          <BrandMark />
        </div>
        {!collapsed && (
          <div className="vl-brand-text">
            <div className="vl-brand-name">Velstrand</div>
            <div className="vl-brand-sub">岭帆 · 多店驾驶舱</div>
          </div>
        )}
      </div>
      <Menu
        className="vl-sidebar-menu"
        mode="inline"
        inlineCollapsed={collapsed}
        items={items}
        selectedKeys={[selectedMenuKey(pathname)]}
        onClick={({ key }) => navigate(key)}
      />
      {!collapsed && (
        <div className="vl-sidebar-foot">
          <ShieldCheck size={16} color="var(--success)" />
          <span>凭据本地加密 · 数据不上云</span>
        </div>
      )}
    </aside>
  );
}
