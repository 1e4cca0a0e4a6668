import { describe, expect, it } from 'vitest';
import type { ReturnRecord, ReturnStats } from './api';
import { rateColor, reasonLabel, reasonTop, returnFigures, sharePercent } from './returns';

const stat = (over: Partial<ReturnStats>): ReturnStats => ({
  sku: 'SKU',
  asin: null,
  totalQuantity: 0,
  refundLoss: 0,
  sellable: 0,
  unsellable: 0,
  unitsSold: 0,
  returnRate: null,
  isAbnormal: false,
  ...over,
});

const rec = (reason: string | null, quantity: number): ReturnRecord => ({
  id: `${reason}-${quantity}`,
  storeId: 's1',
  sku: 'SKU',
  asin: null,
  reason,
  quantity,
  refundAmount: 0,
  sellable: 0,
  unsellable: 0,
  unitsSold: 0,
  reportDate: null,
});

describe('shares', () => {
  it.each([
    [1, 3, 33],
    [2, 3, 67],
    [1, 8, 13], // 12.5 goes up
    [1, 200, 1], // 0.5 goes up
    [0, 5, 0],
    [3, 0, 0],
  ])('%s of %s is %s percent', (part, total, share) => {
    expect(sharePercent(part, total)).toBe(share);
  });

  it.each([
    [1, 2, 33, 67],
    [2, 1, 67, 33],
    [4, 14, 22, 78],
    [1, 1, 50, 50],
    [0, 0, null, null],
  ])('sellable %s and unsellable %s give %s / %s', (sellable, unsellable, s, u) => {
    const f = returnFigures([stat({ sellable, unsellable })]);
    expect([f.sellableShare, f.unsellableShare]).toEqual([s, u]);
  });
});

describe('cards', () => {
  it('sums over every SKU; a SKU without sales still counts its returns', () => {
    const f = returnFigures([
      stat({ sku: 'A', totalQuantity: 18, unitsSold: 120, refundLoss: 358.2 }),
      stat({ sku: 'B', totalQuantity: 6, unitsSold: 0, refundLoss: 10.5 }),
    ]);
    expect(f.overallRate).toBeCloseTo(24 / 120);
    expect(f.refundLoss).toBeCloseTo(368.7);
  });
  it('reads 0 with nothing sold', () => {
    expect(returnFigures([])).toEqual({ overallRate: 0, refundLoss: 0, sellableShare: null, unsellableShare: null });
  });
});

describe('reason TOP 5', () => {
  it('labels the known reasons and keeps others as they are', () => {
    expect(['defective', 'not_as_described', 'no_longer_needed', 'ordered_by_mistake', 'other', 'broken'].map(reasonLabel)).toEqual([
      '质量问题',
      '尺寸/描述不符',
      '不再需要',
      '误买/买错',
      '其他',
      'broken',
    ]);
  });

  it('counts an absent reason as "other"', () => {
    expect(reasonTop([rec(null, 1), rec('defective', 2), rec('other', 1)])).toEqual([
      { reason: 'other', label: '其他', share: 50 },
      { reason: 'defective', label: '质量问题', share: 50 },
    ]);
  });

  it('keeps the first five of six; equal shares in first-seen order', () => {
    const records = [
      rec('f', 5),
      rec('late_tie', 20),
      rec('a', 30),
      rec('early_tie', 10),
      rec('c', 15),
      rec('d', 10),
      rec('early_tie', 10),
    ];
    // shares: f 5, late_tie 20, a 30, early_tie 20, c 15, d 10
    expect(reasonTop(records).map((r) => [r.reason, r.share])).toEqual([
      ['a', 30],
      ['late_tie', 20],
      ['early_tie', 20],
      ['c', 15],
      ['d', 10],
    ]);
  });

  it('is empty without records', () => {
    expect(reasonTop([])).toEqual([]);
  });
});

describe('rate colour', () => {
  it.each([
    [0.081, true, 'var(--danger)'],
    [0.08, false, undefined],
    [0.03, false, undefined],
    [0.025, false, 'var(--success)'],
    [null, false, undefined],
  ])('rate %s (abnormal %s) is %s', (returnRate, isAbnormal, color) => {
    expect(rateColor(stat({ returnRate, isAbnormal }))).toBe(color);
  });
});
