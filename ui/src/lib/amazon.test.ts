import { describe, expect, it } from 'vitest';
import { marketplaceDomain, productPageUrl, searchUrl, storeCountryCode } from './amazon';

describe('marketplaceDomain', () => {
  it('looks codes up in upper case; UK and GB share one storefront', () => {
    expect(marketplaceDomain('gb')).toBe(marketplaceDomain('UK'));
    expect(marketplaceDomain('de')).toBe('amazon.de');
    expect(marketplaceDomain('JP')).toBe('amazon.co.jp');
  });

  it.each([['XX'], [''], [undefined], [null], ['toString']])('falls back to the US storefront for %s', (code) => {
    expect(marketplaceDomain(code)).toBe('amazon.com');
  });
});

describe('storefront links', () => {
  it('puts the ASIN unchanged after /dp/', () => {
    expect(productPageUrl('B0ABCDEFGH', 'DE')).toBe('https://www.amazon.de/dp/B0ABCDEFGH');
    expect(productPageUrl('B0ABCDEFGH', undefined)).toBe('https://www.amazon.com/dp/B0ABCDEFGH');
  });

  it('percent-encodes the keyword as a URI component', () => {
    expect(searchUrl('water bottle & cup', 'us')).toBe('https://www.amazon.com/s?k=water%20bottle%20%26%20cup');
  });
});

describe('storeCountryCode', () => {
  const stores = [
    { id: 's1', countryCode: 'DE' },
    { id: 's2', countryCode: 'JP' },
  ];
  it.each([
    ['s2', 'JP'],
    ['gone', undefined],
    [undefined, undefined],
  ])('store %s gives %s', (id, code) => {
    expect(storeCountryCode(stores, id)).toBe(code);
  });

  it('ends on the US storefront for a row whose store is not listed', () => {
    expect(productPageUrl('B01', storeCountryCode(stores, 'gone'))).toBe('https://www.amazon.com/dp/B01');
  });
});
