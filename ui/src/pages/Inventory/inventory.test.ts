import { afterEach, describe, expect, it } from 'vitest';
import type { ReplenishmentPlan } from './api';
import { installShell } from '../../test/shell';
import {
  PURCHASE_COLUMNS,
  csvText,
  exportTable,
  inventoryFigures,
  needsReplenishment,
  purchaseListFileName,
  riskLook,
  visibleRows,
} from './inventory';

const plan = (over: Partial<ReplenishmentPlan>): ReplenishmentPlan => ({
  id: over.sku ?? 'p',
  storeId: 's1',
  sku: 'SKU',
  asin: null,
  available: 0,
  inbound: 0,
  reserved: 0,
  dailySales: 0,
  leadTimeDays: 30,
  safetyStockDays: 14,
  updatedAt: '2026-06-01 00:00:00',
  daysOfCover: null,
  reorderPoint: 0,
  suggestedQty: 0,
  stockoutRisk: 'low',
  ...over,
});

describe('risk looks', () => {
  it.each([
    ['high', '高', 'error', 'var(--danger)'],
    ['medium', '中', 'warning', 'var(--warning)'],
    ['low', '充足', 'success', 'var(--success)'],
    ['unknown', 'unknown', undefined, 'var(--success)'],
  ])('%s: tag %s (%s), figure in %s', (risk, tag, tagColor, color) => {
    expect(riskLook(risk)).toEqual({ tag, tagColor, color });
  });
});

describe('cards', () => {
  it.each([
    ['no daily sales', plan({ daysOfCover: null, suggestedQty: 5 }), 0],
    ['7.4 days with a quantity', plan({ daysOfCover: 7.4, suggestedQty: 5 }), 1],
    ['exactly 7 days', plan({ daysOfCover: 7, suggestedQty: 1 }), 1],
    ['7.5 days', plan({ daysOfCover: 7.5, suggestedQty: 5 }), 0],
    ['0 days but nothing to order', plan({ daysOfCover: 0, suggestedQty: 0 }), 0],
  ])('"7 天内需补货" with %s counts %s', (_, p, count) => {
    expect(inventoryFigures([p]).dueWithin7Days).toBe(count);
  });

  it('counts high risk, sums inbound and counts positive quantities over all plans', () => {
    const plans = [
      plan({ sku: 'A', stockoutRisk: 'high', inbound: 300, suggestedQty: 1128, daysOfCover: 10 }),
      plan({ sku: 'B', stockoutRisk: 'high', inbound: 1200, suggestedQty: 16, daysOfCover: 0 }),
      plan({ sku: 'C', stockoutRisk: 'medium', inbound: 0, suggestedQty: 0, daysOfCover: 20 }),
    ];
    expect(inventoryFigures(plans)).toEqual({ highRisk: 2, dueWithin7Days: 1, inbound: 1500, needed: 2 });
    expect(inventoryFigures([])).toEqual({ highRisk: 0, dueWithin7Days: 0, inbound: 0, needed: 0 });
  });
});

describe('rows shown', () => {
  const plans = [
    plan({ sku: 'US-1001', asin: 'B0DEMO0001', suggestedQty: 10 }),
    plan({ sku: 'b0-local', asin: null, suggestedQty: 0 }),
    plan({ sku: 'DE-1002', asin: 'X9B0ZZ', suggestedQty: 0 }),
    plan({ sku: 'JP-1003', asin: null, suggestedQty: 3 }),
  ];
  it.each([
    ['', false, ['US-1001', 'b0-local', 'DE-1002', 'JP-1003']],
    ['  B0 ', false, ['US-1001', 'b0-local', 'DE-1002']],
    ['b0', true, ['US-1001']],
    ['', true, ['US-1001', 'JP-1003']],
    ['jp', false, ['JP-1003']],
    ['nothing', false, []],
  ])('search %j, only needed %s', (search, only, skus) => {
    expect(visibleRows(plans, search, only).map((p) => p.sku)).toEqual(skus);
  });
});

describe('purchase list', () => {
  it.each([
    ['2026-06-05T12:00:00Z', '采购单_2026-06-05.csv'],
    // 01:00 on 6 June in UTC+8 is still 5 June in UTC.
    ['2026-06-06T01:00:00+08:00', '采购单_2026-06-05.csv'],
    ['2026-12-31T23:59:59Z', '采购单_2026-12-31.csv'],
  ])('made at %s is named %s', (time, name) => {
    expect(purchaseListFileName(new Date(time))).toBe(name);
  });

  it.each([
    [42, '42'],
    [9.5, '9.5'],
    [0, '0'],
    [null, ''],
    [undefined, ''],
    ['high', 'high'],
  ])('%j is written %j', (value, text) => {
    expect(csvText(value)).toBe(text);
  });

  let shell: ReturnType<typeof installShell> | undefined;
  afterEach(() => shell?.uninstall());

  it('sends the seven headers and one text row per plan to replenish', async () => {
    shell = installShell({ export_csv: () => '/data/exports/x.csv' });
    const plans = [
      plan({ sku: 'A', asin: 'B0A', available: 12, inbound: 0, dailySales: 42, suggestedQty: 1128, stockoutRisk: 'high' }),
      plan({ sku: 'B', suggestedQty: 0 }),
      plan({ sku: 'C', asin: null, available: 0, inbound: 200, dailySales: 9.5, suggestedQty: 16, stockoutRisk: 'medium' }),
    ];
    const path = await exportTable('采购单_2026-06-05.csv', PURCHASE_COLUMNS, plans.filter(needsReplenishment));
    expect(path).toBe('/data/exports/x.csv');
    expect(shell.callsOf('export_csv')).toEqual([
      {
        cmd: 'export_csv',
        args: {
          filename: '采购单_2026-06-05.csv',
          headers: ['SKU', 'ASIN', '可售', '在途', '日均销量', '建议采购量', '断货风险'],
          rows: [
            ['A', 'B0A', '12', '0', '42', '1128', 'high'],
            ['C', '', '0', '200', '9.5', '16', 'medium'],
          ],
        },
      },
    ]);
  });
});
