import { MenuFoldOutlined, MenuUnfoldOutlined } from '@ant-design/icons';
import { Button, Dropdown, Select, Tooltip } from 'antd';
import { Bell, CircleHelp, Settings } from 'lucide-react';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { selectionStore, type DateRange } from '../stores/selection';
import { themeStore } from '../stores/theme';
import { StoreSwitcher } from './StoreSwitcher';
import { ThemeToggle } from './ThemeToggle';
import { HeaderVersionPill } from './VersionPill';
import { TitleBarDragArea } from './TitleBarDragArea';
import { WindowControls } from './WindowControls';

const DATE_RANGES: { value: DateRange; label: string }[] = [
  { value: 'today', label: '今日' },
  { value: '7d', label: '近 7 天' },
  { value: '30d', label: '近 30 天' },
];

interface Props {
  onStartTour: () => void;
  onConnectStore: () => void;
}

export function AppHeader({ onStartTour, onConnectStore }: Props) {
  const navigate = useNavigate();
  const collapsed = themeStore((s) => s.sidebarCollapsed);
  const toggleSidebar = themeStore((s) => s.toggleSidebar);
  const dateRange = selectionStore((s) => s.dateRange);
  const setDateRange = selectionStore((s) => s.setDateRange);
  // The help tip gives way to the help menu, which it would otherwise cover.
  const [helpTip, setHelpTip] = useState(false);
  const [helpMenu, setHelpMenu] = useState(false);

  return (
    <header className="vl-header">
      <div className="vl-header-left">
        <Button
          type="text"
          className="vl-sidebar-toggle"
          aria-label={collapsed ? '展开侧栏' : '收起侧栏'}
          icon={collapsed ? <MenuUnfoldOutlined /> : <MenuFoldOutlined />}
          onClick={toggleSidebar}
        />
        <StoreSwitcher />
      </div>
      <TitleBarDragArea />
      <div className="vl-header-right">
        <div data-tour="date-range">
          <Select className="vl-date-range" style={{ minWidth: 96 }} value={dateRange} onChange={setDateRange} options={DATE_RANGES} />
        </div>
        <Dropdown
          trigger={['click']}
          open={helpMenu}
          onOpenChange={(open) => {
            setHelpMenu(open);
            if (open) setHelpTip(false);
          }}
          menu={{
            items: [
              { key: 'tour', label: '功能导览' },
              { key: 'connect', label: '接入亚马逊店铺' },
            ],
            onClick: ({ key }) => {
              setHelpMenu(false);
              if (key === 'tour') onStartTour();
              else onConnectStore();
            },
          }}
        >
          <span data-tour="help">
            <Tooltip title="新手引导" open={helpTip && !helpMenu} onOpenChange={setHelpTip}>
              <Button type="text" aria-label="新手引导" icon={<CircleHelp size={18} />} />
            </Tooltip>
          </span>
        </Dropdown>
        <Tooltip title="告警通知（待同步接入）">
          <Button type="text" aria-label="告警通知" icon={<Bell size={18} />} />
        </Tooltip>
        <HeaderVersionPill />
        <ThemeToggle />
        <Tooltip title="设置">
          <Button
            type="text"
            aria-label="设置"
            icon={<Settings size={18} />}
            onClick={() => navigate('/settings')}
          />
        </Tooltip>
        <WindowControls />
      </div>
    </header>
  );
}
