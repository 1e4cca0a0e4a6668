import type { ReactNode } from 'react';
import {
  BadgeDollarSign,
  Boxes,
  LayoutDashboard,
  MessagesSquare,
  Package,
  PlugZap,
  Radar,
  Receipt,
  Settings,
  Store,
  Target,
  Undo2,
  Wallet,
  WandSparkles,
} from 'lucide-react';

export interface MenuEntry {
  path: string;
  label: string;
  icon: ReactNode;
}

const ICON = 18;

export const MAIN_MENU: readonly MenuEntry[] = [
  { path: '/', label: '聚合驾驶舱', icon: <LayoutDashboard size={ICON} /> },
  { path: '/stores', label: '店铺中心', icon: <Store size={ICON} /> },
  { path: '/products', label: '商品中心', icon: <Boxes size={ICON} /> },
  { path: '/profit', label: '利润真相', icon: <Wallet size={ICON} /> },
  { path: '/ppc', label: 'PPC 广告', icon: <Target size={ICON} /> },
  { path: '/listing', label: 'AI Listing 工厂', icon: <WandSparkles size={ICON} /> },
  { path: '/monitor', label: '监控雷达', icon: <Radar size={ICON} /> },
  { path: '/inventory', label: '库存补货', icon: <Package size={ICON} /> },
  { path: '/returns', label: '退货分析', icon: <Undo2 size={ICON} /> },
  { path: '/reimbursement', label: 'FBA 赔付', icon: <BadgeDollarSign size={ICON} /> },
  { path: '/tax', label: '税务', icon: <Receipt size={ICON} /> },
  { path: '/customer', label: '评价客服', icon: <MessagesSquare size={ICON} /> },
];

export const SYSTEM_GROUP_LABEL = '系统';

export const SYSTEM_MENU: readonly MenuEntry[] = [
  { path: '/mcp', label: 'MCP 接入', icon: <PlugZap size={ICON} /> },
  { path: '/settings', label: '设置', icon: <Settings size={ICON} /> },
];

const MENU_PATHS = [...MAIN_MENU, ...SYSTEM_MENU].map((e) => e.path).filter((p) => p !== '/');

/**
 * The menu key for a path: the longest menu path (other than "/") that the
 * path begins with, else the path itself, so a detail page keeps its list
 * entry selected and a path without an entry selects none.
 */
export function selectedMenuKey(pathname: string): string {
  let best = '';
  for (const p of MENU_PATHS) {
    if (pathname.startsWith(p) && p.length > best.length) best = p;
  }
  return best || pathname;
}
