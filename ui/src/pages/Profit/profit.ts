// Pure logic of the profit page: visible rows and the four totals.

/** One row of the per-SKU table. */
export interface ProfitRow {
  sku: string;
  asin?: string | null;
  title?: string | null;
  storeName: string;
  units: number;
  revenue: number;
  feeAndCommission: number;
  adSpend: number;
  netProfit: number;
  /** A fraction: 0.1 is 10 %. */
  profitMargin: number;
}

export type ProfitSort = 'profitDesc' | 'profitAsc' | 'marginDesc';

export function visibleProfitRows(rows: readonly ProfitRow[], search: string, lossOnly: boolean, sort: ProfitSort): ProfitRow[] {
  const needle = search.trim().toLowerCase();
  const kept = rows.filter(
    (r) =>
      (!needle ||
        r.sku.toLowerCase().includes(needle) ||
        (r.asin ?? '').toLowerCase().includes(needle) ||
        (r.title ?? '').toLowerCase().includes(needle)) &&
      (!lossOnly || r.netProfit < 0),
  );
  // Stable sort: equal rows keep their order.
  if (sort === 'profitAsc') return kept.sort((a, b) => a.netProfit - b.netProfit);
  if (sort === 'marginDesc') return kept.sort((a, b) => b.profitMargin - a.profitMargin);
  return kept.sort((a, b) => b.netProfit - a.netProfit);
}

export interface ProfitTotals {
  revenue: number;
  netProfit: number;
  /** A fraction; 0 when there is no revenue. */
  margin: number;
  lossSkus: number;
}

/** Over all rows, not the visible ones. */
export function profitTotals(rows: readonly ProfitRow[]): ProfitTotals {
  const revenue = rows.reduce((sum, r) => sum + r.revenue, 0);
  const netProfit = rows.reduce((sum, r) => sum + r.netProfit, 0);
  return {
    revenue,
    netProfit,
    margin: revenue > 0 ? netProfit / revenue : 0,
    lossSkus: rows.filter((r) => r.netProfit < 0).length,
  };
}
