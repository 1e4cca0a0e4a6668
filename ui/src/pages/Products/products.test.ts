import { describe, expect, it } from 'vitest';
import type { Product } from '../../api/types';
import {
  acosColor,
  daysOfCover,
  detailPath,
  healthLook,
  inventoryColor,
  productStats,
  returnRateColor,
  visibleProducts,
  DANGER,
  WARNING,
} from './products';

const product = (over: Partial<Product>): Product => ({
  id: over.sku ?? 'p',
  storeId: 's1',
  asin: 'B0',
  sku: 'SKU',
  title: null,
  price: null,
  currency: 'USD',
  inventory: null,
  unitsSold: null,
  bsr: null,
  rating: null,
  returnRate: null,
  acos: null,
  unitProfit: null,
  buyBox: false,
  listingHealth: 'good',
  updatedAt: '',
  ...over,
});

// In the order list_products answers: units sold, descending.
const LIST = [
  product({ sku: 'A', asin: 'B0A', title: 'Acme Steel Bottle', unitsSold: 300, unitProfit: 0, returnRate: 0.02, listingHealth: 'good', buyBox: true }),
  product({ sku: 'B-XL', asin: 'B0B', title: null, unitsSold: 300, unitProfit: 5, returnRate: null, listingHealth: 'warning' }),
  product({ sku: 'C', asin: 'B0C', title: 'Camp stove', unitsSold: 100, unitProfit: null, returnRate: 0.1, listingHealth: 'suppressed' }),
  product({ sku: 'D', asin: 'B0A', title: 'acme lid', unitsSold: null, unitProfit: 2, returnRate: 0.1, listingHealth: 'good' }),
  product({ sku: 'E', asin: 'B0E', title: 'Loss maker', unitsSold: 50, unitProfit: -3.5, returnRate: 0, listingHealth: 'good' }),
];

const skus = (rows: Product[]) => rows.map((p) => p.sku[0]).join('');

describe('visibleProducts', () => {
  it.each([
    ['units, ties keep the list order', '', 'all', 'units', 'ABCED'],
    ['profit: null among the zeros, after every positive one', '', 'all', 'profit', 'BDACE'],
    ['return rate, null as 0', '', 'all', 'returnRate', 'CDABE'],
    ['search in title, any case, trimmed', '  ACME ', 'all', 'units', 'AD'],
    ['search in ASIN', 'b0c', 'all', 'units', 'C'],
    ['search in SKU; a null title is skipped', 'xL', 'all', 'units', 'B'],
    ['status filter', '', 'good', 'profit', 'DAE'],
    ['status filter and search', 'acme', 'suppressed', 'units', ''],
  ] as const)('%s', (_name, search, status, sort, expected) => {
    expect(skus(visibleProducts(LIST, search, status, sort))).toBe(expected);
  });

  it('sorts a copy', () => {
    visibleProducts(LIST, '', 'all', 'profit');
    expect(skus(LIST)).toBe('ABCDE');
  });
});

describe('productStats', () => {
  it('counts distinct ASINs, SKUs, Buy Box share and listings not good', () => {
    expect(productStats(LIST)).toEqual({ asins: 4, skus: 5, buyBoxPercent: 20, abnormal: 2 });
  });

  it.each([
    [[true, false, false], 33],
    [[true, true, false], 67],
    [[true, false], 50],
    [[], 0],
  ])('Buy Box %j reads %s%', (flags, percent) => {
    const rows = flags.map((buyBox, i) => product({ sku: String(i), buyBox }));
    expect(productStats(rows).buyBoxPercent).toBe(percent);
  });
});

describe('highlights', () => {
  it.each([
    [100, undefined],
    [99, DANGER],
    [0, DANGER],
    [null, undefined],
  ])('inventory %s', (v, colour) => expect(inventoryColor(v)).toBe(colour));

  it.each([
    [0.08, undefined],
    [0.081, DANGER],
    [null, undefined],
  ])('return rate %s', (v, colour) => expect(returnRateColor(v)).toBe(colour));

  it.each([
    [0.2, undefined],
    [0.201, WARNING],
    [0.25, WARNING],
    [0.251, DANGER],
    [null, undefined],
  ])('ACOS %s', (v, colour) => expect(acosColor(v)).toBe(colour));
});

describe('daysOfCover', () => {
  it.each([
    [90, 45, 60],
    [1200, 3200, 11],
    [5, 60, 3], // 2.5 rounds up
    [7, 12, 18], // 17.5 rounds up
    [0, 10, 0],
    [90, 0, null],
    [null, 45, null],
    [90, null, null],
  ])('inventory %s with %s sold in 30 days: %s', (inventory, sold, days) => {
    expect(daysOfCover(inventory, sold)).toBe(days);
  });
});

it('health tags: known values by label, others as themselves', () => {
  expect([healthLook('good'), healthLook('warning'), healthLook('suppressed'), healthLook('removed')]).toEqual([
    { label: '在售', color: 'success' },
    { label: '不活跃', color: 'warning' },
    { label: '被压制', color: 'error' },
    { label: 'removed', color: 'default' },
  ]);
});

it('encodes ASIN and store id in the detail address', () => {
  expect(detailPath({ asin: 'B0 1/x', storeId: 'a&b=c' })).toBe('/products/B0%201%2Fx?store=a%26b%3Dc');
});
