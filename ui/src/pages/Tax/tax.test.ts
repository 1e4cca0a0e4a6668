import { describe, expect, it } from 'vitest';
import type { TaxRegionView } from './api';
import { earliestDeadline, formatTaxAmount, rateText, salesHeader, taxSign } from './tax';

const region = (over: Partial<TaxRegionView>): TaxRegionView => ({
  id: 'r',
  countryCode: 'DE',
  taxType: 'VAT',
  taxRate: 0.19,
  currency: 'EUR',
  sales: 0,
  vatAmount: 0,
  facilitated: false,
  period: null,
  dueDate: null,
  ...over,
});

describe('currency amounts', () => {
  it.each([
    ['GBP', '£'],
    ['USD', '$'],
    ['JPY', '¥'],
    ['EUR', '€'],
    ['CAD', '€'],
    [null, '€'],
    [undefined, '€'],
  ])('%s is written %s', (currency, sign) => {
    expect(taxSign(currency)).toBe(sign);
  });
  it.each([
    [24800, 'EUR', '€24,800'],
    [20840.336, 'EUR', '€20,840'],
    [1676.456, 'USD', '$1,676'],
    [7890.5, undefined, '€7,891'],
    [-12.5, 'EUR', '€-13'],
    [0, undefined, '€0'],
  ])('%s %s reads %s', (value, currency, text) => {
    expect(formatTaxAmount(value, currency)).toBe(text);
  });
});

describe('rates and header', () => {
  it.each([
    [0.19, '19%'],
    [0.1, '10%'],
    [0.0725, '7%'],
    [0.075, '8%'],
    [0, '—'],
    [-0.1, '—'],
  ])('rate %s reads %s', (rate, text) => {
    expect(rateText(rate)).toBe(text);
  });
  it('names the basis in the sales header', () => {
    expect([salesHeader('gross'), salesHeader('net')]).toEqual(['销售额(含税)', '销售额(不含税)']);
  });
});

describe('earliest deadline', () => {
  it.each([
    ['two self-declared', [region({ dueDate: '2026-07-31' }), region({ dueDate: '2026-04-30' })], '2026-04-30'],
    ['a facilitated one is ignored', [region({ dueDate: '2026-07-31' }), region({ dueDate: '2026-01-31', facilitated: true })], '2026-07-31'],
    ['all facilitated', [region({ dueDate: '2026-07-31', facilitated: true })], null],
    ['no due dates', [region({ dueDate: null })], null],
    ['none', [], null],
  ])('%s', (_, regions, due) => {
    expect(earliestDeadline(regions)).toBe(due);
  });
});
