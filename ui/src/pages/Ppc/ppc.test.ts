import { describe, expect, it } from 'vitest';
import type { AdSearchTerm, AdSuggestion } from './api';
import { acosCell, countKind, suggestionIndex, suggestionTag, totals, visibleRows } from './ppc';

const term = (id: string, searchTerm: string, over: Partial<AdSearchTerm> = {}): AdSearchTerm => ({
  id,
  storeId: 's1',
  campaign: 'c1',
  adGroup: null,
  searchTerm,
  impressions: 0,
  clicks: 0,
  spend: 0,
  sales: 0,
  orders: 0,
  acos: null,
  reportDate: null,
  ...over,
});

const sug = (searchTerm: string, kind: string): AdSuggestion => ({ searchTerm, kind, reason: '', metric: 0 });

describe('suggestionTag', () => {
  it.each([
    ['negate', '否定', 'error'],
    ['bid_down', '降价', 'warning'],
    ['harvest', '收割→精准', 'success'],
    ['bid_up', 'bid_up', 'default'],
    ['toString', 'toString', 'default'],
  ])('%s shows %s in %s', (kind, label, color) => {
    expect(suggestionTag(kind)).toEqual({ label, color });
  });
});

describe('suggestion index and views', () => {
  // The same text in two campaigns shares one suggestion; the later one wins.
  const terms = [
    term('a', 'bottle', { campaign: 'c1' }),
    term('b', 'bottle', { campaign: 'c2', storeId: 's2' }),
    term('c', 'cup'),
    term('d', 'flask'),
  ];
  const suggestions = [sug('cup', 'harvest'), sug('bottle', 'negate'), sug('bottle', 'harvest'), sug('flask', 'negate')];
  const index = suggestionIndex(suggestions);

  it('looks a suggestion up by text alone', () => {
    expect(index.get('bottle')?.kind).toBe('harvest');
    expect(index.size).toBe(3);
  });

  it.each([
    ['全部', ['a', 'b', 'c', 'd']],
    ['可收割', ['a', 'b', 'c']],
    ['建议否定', ['d']],
  ] as const)('%s shows %j', (view, ids) => {
    expect(visibleRows(terms, index, view).map((t) => t.id)).toEqual(ids);
  });

  it('counts suggestions, not rows', () => {
    expect(countKind(suggestions, 'harvest')).toBe(2);
    expect(countKind(suggestions, 'negate')).toBe(2);
    expect(countKind([], 'negate')).toBe(0);
  });
});

describe('totals', () => {
  it('sums spend and sales and divides them', () => {
    const t = totals([term('a', 'x', { spend: 42, sales: 320 }), term('b', 'y', { spend: 14 }), term('c', 'z', { spend: 62, sales: 118 })]);
    expect(t).toEqual({ spend: 118, sales: 438, acos: 118 / 438 });
  });

  it('has an ACOS of 0 without sales whatever the spend', () => {
    expect(totals([term('a', 'x', { spend: 99 })]).acos).toBe(0);
    expect(totals([])).toEqual({ spend: 0, sales: 0, acos: 0 });
  });
});

describe('acosCell', () => {
  it.each([
    ['spend without orders', { spend: 6, orders: 0, acos: null }, '∞', 'var(--danger)'],
    ['spend without orders but an acos', { spend: 6, orders: 0, acos: 0.1 }, '∞', 'var(--danger)'],
    ['nothing spent, no orders', { spend: 0, orders: 0, acos: null }, '—', undefined],
    ['orders without an acos', { spend: 3, orders: 2, acos: null }, '—', undefined],
    ['at the target', { spend: 2, orders: 1, acos: 0.2 }, '20.0%', 'var(--success)'],
    ['just above the target', { spend: 2, orders: 1, acos: 0.21 }, '21.0%', 'var(--warning)'],
    ['at the danger line', { spend: 2, orders: 1, acos: 0.25 }, '25.0%', 'var(--warning)'],
    ['above the danger line', { spend: 2, orders: 1, acos: 0.26 }, '26.0%', 'var(--danger)'],
    ['demo harvest', { spend: 42, orders: 13, acos: 0.13125 }, '13.1%', 'var(--success)'],
    ['demo bid down', { spend: 62, orders: 4, acos: 62 / 118 }, '52.5%', 'var(--danger)'],
  ])('%s', (_name, row, text, color) => {
    expect(acosCell(row)).toEqual(color ? { text, color } : { text });
  });
});
