// Pure logic of the product pages: health tags, visible rows, stat cards,
// highlights and the days of cover.
import type { Product } from '../../api/types';
import { roundHalfUp } from '../../lib/format';

export type TagColor = 'success' | 'warning' | 'error' | 'default';

const HEALTH: Record<string, { label: string; color: TagColor }> = {
  good: { label: '在售', color: 'success' },
  warning: { label: '不活跃', color: 'warning' },
  suppressed: { label: '被压制', color: 'error' },
};

/** A health value outside the table shows as itself in a default tag. */
export function healthLook(health: string | null): { label: string; color: TagColor } {
  const key = health ?? '';
  return Object.hasOwn(HEALTH, key) ? HEALTH[key] : { label: key, color: 'default' };
}

export type SortKey = 'units' | 'profit' | 'returnRate';
export type StatusFilter = 'all' | 'good' | 'suppressed' | 'warning';

const SORT_MEMBER: Record<SortKey, 'unitsSold' | 'unitProfit' | 'returnRate'> = {
  units: 'unitsSold',
  profit: 'unitProfit',
  returnRate: 'returnRate',
};

/** Search, status filter, then a stable descending sort with null counted as 0. */
export function visibleProducts(
  products: readonly Product[],
  search: string,
  status: StatusFilter,
  sort: SortKey,
): Product[] {
  const needle = search.trim().toLowerCase();
  let rows = products.filter(
    (p) =>
      !needle ||
      (p.title ?? '').toLowerCase().includes(needle) ||
      p.asin.toLowerCase().includes(needle) ||
      p.sku.toLowerCase().includes(needle),
  );
  if (status !== 'all') rows = rows.filter((p) => p.listingHealth === status);
  const member = SORT_MEMBER[sort];
  // Array.prototype.sort is stable: equal rows keep the order list_products gave.
  return rows.sort((a, b) => (b[member] ?? 0) - (a[member] ?? 0));
}

export interface ProductStats {
  asins: number;
  skus: number;
  buyBoxPercent: number;
  abnormal: number;
}

/** Over every loaded product, whatever the search or filter hides. */
export function productStats(products: readonly Product[]): ProductStats {
  const buyBox = products.filter((p) => p.buyBox === true).length;
  return {
    asins: new Set(products.map((p) => p.asin)).size,
    skus: products.length,
    buyBoxPercent: products.length ? roundHalfUp((buyBox / products.length) * 100) : 0,
    abnormal: products.filter((p) => p.listingHealth !== 'good').length,
  };
}

export const DANGER = 'var(--danger)';
export const WARNING = 'var(--warning)';
export const SUCCESS = 'var(--success)';

export const inventoryColor = (v: number | null) => (v !== null && v < 100 ? DANGER : undefined);
export const returnRateColor = (v: number | null) => (v !== null && v > 0.08 ? DANGER : undefined);
export function acosColor(v: number | null): string | undefined {
  if (v === null) return undefined;
  if (v > 0.25) return DANGER;
  if (v > 0.2) return WARNING;
  return undefined;
}
export const profitColor = (v: number | null) => (v !== null && v < 0 ? DANGER : SUCCESS);

/** Inventory over the daily sales (units sold in 30 days / 30), halves up; none without sales. */
export function daysOfCover(inventory: number | null, unitsSold: number | null): number | null {
  if (inventory === null || unitsSold === null || unitsSold === 0) return null;
  return roundHalfUp((inventory * 30) / unitsSold);
}

/** "/products/<asin>?store=<id>", both encoded. */
export function detailPath(p: Pick<Product, 'asin' | 'storeId'>): string {
  return `/products/${encodeURIComponent(p.asin)}?store=${encodeURIComponent(p.storeId)}`;
}
