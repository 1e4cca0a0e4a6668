import { describe, expect, it } from 'vitest';
import { formatMoney, formatRate, storeLabel } from './format';

describe('formatMoney', () => {
  it.each([
    [-1234.6, '-$1,235'],
    [0, '$0'],
    [-12, '-$12'],
    [1234567.4, '$1,234,567'],
    [999.5, '$1,000'],
    [null, '—'],
  ])('%s reads %s', (value, text) => {
    expect(formatMoney(value)).toBe(text);
  });
});

describe('formatRate', () => {
  it.each([
    [0.1234, '12.3%'],
    [0, '0.0%'],
    [1, '100.0%'],
    [undefined, '—'],
  ])('%s reads %s', (value, text) => {
    expect(formatRate(value)).toBe(text);
  });
});

it('labels a store with its country code in full-width parentheses', () => {
  expect(storeLabel({ displayName: '美国主店', countryCode: 'US' })).toBe('美国主店（US）');
});
