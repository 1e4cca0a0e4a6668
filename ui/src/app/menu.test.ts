import { describe, expect, it } from 'vitest';
import { MAIN_MENU, selectedMenuKey, SYSTEM_MENU } from './menu';

describe('menu', () => {
  it('has twelve main entries and the two system entries', () => {
    expect(MAIN_MENU.map((e) => e.label)).toEqual([
      '聚合驾驶舱', '店铺中心', '商品中心', '利润真相', 'PPC 广告', 'AI Listing 工厂',
      '监控雷达', '库存补货', '退货分析', 'FBA 赔付', '税务', '评价客服',
    ]);
    expect(SYSTEM_MENU.map((e) => e.label)).toEqual(['MCP 接入', '设置']);
  });

  it.each([
    ['/', '/'],
    ['/products', '/products'],
    ['/products/B0ABCDEFGH', '/products'],
    ['/settings', '/settings'],
    ['/reimbursement', '/reimbursement'],
    ['/about', '/about'],
  ])('path %s selects the entry %s', (path, key) => {
    expect(selectedMenuKey(path)).toBe(key);
  });

  it('leaves /about without an entry', () => {
    const keys = [...MAIN_MENU, ...SYSTEM_MENU].map((e) => e.path);
    expect(keys).not.toContain(selectedMenuKey('/about'));
  });
});
