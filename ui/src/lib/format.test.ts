import { describe, expect, it } from 'vitest';
import {
  formatAmount,
  formatDays,
  formatFixed,
  formatGrouped,
  formatMoney,
  formatPrice,
  formatRate,
  formatSize,
  formatWholePercent,
  roundHalfAwayFromZero,
  roundHalfUp,
  storeLabel,
} from './format';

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
    [0.08, '8.0%'],
    [0.081, '8.1%'],
    [0.0805, '8.1%'], // 0.0805 × 100 is 8.0499… in binary
    [0.15, '15.0%'],
    [-0.0805, '-8.1%'],
    [-0.0001, '0.0%'],
  ])('%s reads %s', (value, text) => {
    expect(formatRate(value)).toBe(text);
  });
});

it('labels a store with its country code in full-width parentheses', () => {
  expect(storeLabel({ displayName: '美国主店', countryCode: 'US' })).toBe('美国主店（US）');
});

describe('formatSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1075, '1.0 KB'], // 1.0498… KB
    [1280, '1.3 KB'], // exactly 1.25 KB: half up
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
    [3670016, '3.5 MB'],
    [1153434, '1.1 MB'], // 1.09999… MB
  ])('%s bytes read %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('rounding at the halves', () => {
  it.each([
    [2.5, 0, 3, 3],
    [-2.5, 0, -2, -3],
    [-12.5, 0, -12, -13],
    [1.005, 2, 1.01, 1.01],
    [-1.005, 2, -1, -1.01],
    [1.004999, 2, 1, 1],
    [0.285, 2, 0.29, 0.29],
    [1e-7, 2, 0, 0],
    [10.235, 2, 10.24, 10.24],
  ])('%s to %s decimals: half up %s, away from zero %s', (value, digits, up, away) => {
    expect(roundHalfUp(value, digits)).toBe(up);
    expect(roundHalfAwayFromZero(value, digits)).toBe(away);
  });
});

describe('formatGrouped', () => {
  it.each([
    [22000, '22,000'],
    [1450, '1,450'],
    [999, '999'],
    [1234567, '1,234,567'],
    [0, '0'],
    [null, '—'],
  ])('%s reads %s', (value, text) => {
    expect(formatGrouped(value)).toBe(text);
  });
});

describe('formatPrice', () => {
  it.each([
    [25.99, 'USD', '$25.99'],
    [48.5, 'EUR', '€48.5'],
    [19.9, 'JPY', '¥19.9'],
    [12, 'GBP', '£12'],
    [1234.5, 'CAD', '$1,234.5'],
    [-3.5, 'USD', '$-3.5'],
    [-0.8, null, '$-0.8'],
    [1.005, 'USD', '$1.01'],
    [-1.005, 'USD', '$-1.01'],
    [2.994, 'EUR', '€2.99'],
    [-0.001, 'USD', '$0'],
    [1999.995, 'USD', '$2,000'],
    [null, 'USD', '—'],
  ])('%s %s reads %s', (value, currency, text) => {
    expect(formatPrice(value, currency)).toBe(text);
  });
});

describe('formatAmount', () => {
  it.each([
    [1234.5, '$', '$1,235'],
    [-12.5, '$', '$-13'],
    [-12.4, '$', '$-12'],
    [0.5, '$', '$1'],
    [-0.4, '$', '$0'],
    [0, '$', '$0'],
    [1074.6, '$', '$1,075'],
    [7890.62, '€', '€7,891'],
    [24800, '¥', '¥24,800'],
    [1234567.5, '£', '£1,234,568'],
    [null, '$', '—'],
  ])('%s with %s reads %s', (value, sign, text) => {
    expect(formatAmount(value, sign)).toBe(text);
  });
  it('uses the dollar sign by default', () => {
    expect(formatAmount(2.5)).toBe('$3');
  });
});

describe('formatWholePercent', () => {
  it.each([
    [0.19, '19%'],
    [0.075, '8%'],
    [0.0725, '7%'],
    [0.145, '15%'], // 0.145 × 100 is 14.4999… in binary
    [0.1, '10%'],
    [0.005, '1%'],
    [0.0049, '0%'],
  ])('%s reads %s', (value, text) => {
    expect(formatWholePercent(value)).toBe(text);
  });
});

describe('formatDays', () => {
  it.each([
    [7.4, '7 天'],
    [7.5, '8 天'],
    [10.5, '11 天'],
    [0, '0 天'],
    [4.0, '4 天'],
    [-0.4, '0 天'],
    [null, '—'],
  ])('%s reads %s', (value, text) => {
    expect(formatDays(value)).toBe(text);
  });
});

describe('formatFixed', () => {
  it.each([
    [9.5, 1, '9.5'],
    [42, 1, '42.0'],
    [0.25, 1, '0.3'],
    [1.005, 2, '1.01'],
    [-0.05, 1, '-0.1'],
    [-0.04, 1, '0.0'],
  ])('%s to %s decimals reads %s', (value, digits, text) => {
    expect(formatFixed(value, digits)).toBe(text);
  });
});
