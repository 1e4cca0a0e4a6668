// Links to a product or a search on the marketplace's public storefront.

const STOREFRONTS: Record<string, string> = {
  US: 'amazon.com',
  CA: 'amazon.ca',
  MX: 'amazon.com.mx',
  BR: 'amazon.com.br',
  UK: 'amazon.co.uk',
  GB: 'amazon.co.uk',
  DE: 'amazon.de',
  FR: 'amazon.fr',
  IT: 'amazon.it',
  ES: 'amazon.es',
  NL: 'amazon.nl',
  SE: 'amazon.se',
  PL: 'amazon.pl',
  BE: 'amazon.com.be',
  JP: 'amazon.co.jp',
  AU: 'amazon.com.au',
  IN: 'amazon.in',
  AE: 'amazon.ae',
  SA: 'amazon.sa',
  SG: 'amazon.sg',
  TR: 'amazon.com.tr',
};

/** Storefront domain for a country code; unknown or absent codes fall back to the US store. */
export function marketplaceDomain(countryCode?: string | null): string {
  const key = (countryCode ?? '').toUpperCase();
  return Object.hasOwn(STOREFRONTS, key) ? STOREFRONTS[key] : STOREFRONTS.US;
}

function storefrontOrigin(countryCode?: string | null): string {
  return `https://www.${marketplaceDomain(countryCode)}`;
}

export function productPageUrl(asin: string, countryCode?: string | null): string {
  return `${storefrontOrigin(countryCode)}/dp/${asin}`;
}

export function searchUrl(keyword: string, countryCode?: string | null): string {
  return `${storefrontOrigin(countryCode)}/s?k=${encodeURIComponent(keyword)}`;
}

/** Country code of the store with that id in the page's own store list. */
export function storeCountryCode(
  stores: ReadonlyArray<{ id: string; countryCode: string }>,
  storeId?: string | null,
): string | undefined {
  if (!storeId) return undefined;
  return stores.find((s) => s.id === storeId)?.countryCode;
}
