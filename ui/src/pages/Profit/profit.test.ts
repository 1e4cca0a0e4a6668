import { describe, expect, it } from 'vitest';
import { formatMoney, formatRate } from '../../lib/format';
import { profitTotals, visibleProfitRows, type ProfitRow } from './profit';

const row = (sku: string, netProfit: number, profitMargin: number, over: Partial<ProfitRow> = {}): ProfitRow => ({
  sku,
  storeName: 'S',
  units: 1,
  revenue: 100,
  feeAndCommission: 0,
  adSpend: 0,
  netProfit,
  profitMargin,
  ...over,
});

const ROWS = [
  row('A', 10, 0.1, { asin: 'B0ACME', title: 'Steel bottle' }),
  row('B', -5, -0.05),
  row('C', 10, 0.3, { title: 'acme lid' }),
  row('D', 0, 0, { asin: null, title: null }),
];
const skus = (rows: ProfitRow[]) => rows.map((r) => r.sku).join('');

describe('visibleProfitRows', () => {
  it.each([
    ['profit, high to low; ties keep order', '', false, 'profitDesc', 'ACDB'],
    ['profit, low to high', '', false, 'profitAsc', 'BDAC'],
    ['margin', '', false, 'marginDesc', 'CADB'],
    ['search over SKU, ASIN and title in any case', '  ACME ', false, 'profitDesc', 'AC'],
    ['loss only', '', true, 'profitDesc', 'B'],
    ['search and loss only', 'acme', true, 'profitDesc', ''],
  ] as const)('%s', (_name, search, lossOnly, sort, expected) => {
    expect(skus(visibleProfitRows(ROWS, search, lossOnly, sort))).toBe(expected);
  });
});

describe('profitTotals', () => {
  it('reads $0, $0, 0.0% and 0 without rows', () => {
    const t = profitTotals([]);
    expect([formatMoney(t.revenue), formatMoney(t.netProfit), formatRate(t.margin), t.lossSkus]).toEqual(['$0', '$0', '0.0%', 0]);
  });

  it('sums all rows and counts losses', () => {
    const t = profitTotals([row('A', 1500.4, 0, { revenue: 10000 }), row('B', -2735, 0, { revenue: 2345.6 })]);
    expect([formatMoney(t.revenue), formatMoney(t.netProfit), formatRate(t.margin), t.lossSkus]).toEqual([
      '$12,346',
      '-$1,235',
      '-10.0%',
      1,
    ]);
  });

  it('gives a margin of 0 when the revenue sum is 0, whatever the profit', () => {
    expect(profitTotals([row('A', 50, 0, { revenue: 0 }), row('B', -20, 0, { revenue: 0 })]).margin).toBe(0);
    expect(profitTotals([row('A', -50, 0, { revenue: -10 })]).margin).toBe(0);
  });
});
