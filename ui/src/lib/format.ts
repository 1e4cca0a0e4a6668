// Display formats shared by the pages.

export const DASH = '—';

const wholeUnits = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

/** -1234.6 → "-$1,235"; the dollar sign is used whatever the store currency. */
export function formatMoney(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return DASH;
  return `${value < 0 ? '-' : ''}$${wholeUnits.format(Math.abs(value))}`;
}

/** 0.1234 → "12.3%". */
export function formatRate(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return DASH;
  return `${(value * 100).toFixed(1)}%`;
}

/** Store option label: displayName followed by the country code in full-width parentheses. */
export function storeLabel(store: { displayName: string; countryCode: string }): string {
  return `${store.displayName}（${store.countryCode}）`;
}
