// Display formats shared by the pages.

export const DASH = '—';

const wholeUnits = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

/** -1234.6 → "-$1,235"; the dollar sign is used whatever the store currency. */
export function formatMoney(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return DASH;
  return `${value < 0 ? '-' : ''}$${wholeUnits.format(Math.abs(value))}`;
}

/** 0.1234 → "12.3%"; halves away from zero (0.0805 → "8.1%", not toFixed's "8.0%"). */
export function formatRate(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return DASH;
  return `${(roundHalfAwayFromZero(shiftDecimal(value, 2), 1) || 0).toFixed(1)}%`;
}

/** Store option label: displayName followed by the country code in full-width parentheses. */
export function storeLabel(store: { displayName: string; countryCode: string }): string {
  return `${store.displayName}（${store.countryCode}）`;
}

/**
 * Byte count as "1023 B", "1.0 KB" or "3.5 MB" (one decimal, half up).
 * n × 10 / 1024 is exact in binary, so adding a half and flooring is exact too.
 */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const [unit, suffix] = bytes < 1048576 ? [1024, 'KB'] : [1048576, 'MB'];
  return `${(Math.floor((bytes * 10) / unit + 0.5) / 10).toFixed(1)} ${suffix}`;
}

// Shifts the decimal point through the number's text, so 1.005 becomes
// exactly 100.5 rather than 100.49999999999999.
function shiftDecimal(value: number, digits: number): number {
  const [mantissa, exponent = '0'] = String(value).split('e');
  return Number(`${mantissa}e${Number(exponent) + digits}`);
}

/** Rounds to `digits` decimals with halves towards +∞: 2.5 → 3, -2.5 → -2. */
export function roundHalfUp(value: number, digits = 0): number {
  if (!Number.isFinite(value)) return value;
  return shiftDecimal(Math.floor(shiftDecimal(value, digits) + 0.5), -digits);
}

/** Rounds to `digits` decimals with halves away from zero: 2.5 → 3, -2.5 → -3. */
export function roundHalfAwayFromZero(value: number, digits = 0): number {
  if (!Number.isFinite(value)) return value;
  const rounded = roundHalfUp(Math.abs(value), digits);
  return value < 0 ? -rounded : rounded;
}

// The pages are Chinese only: digit grouping must not follow the machine's LANG.
const grouped = new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 0 });

/** 22000 → "22,000". */
export function formatGrouped(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return DASH;
  return grouped.format(roundHalfAwayFromZero(value));
}

const CURRENCY_SIGNS: Record<string, string> = { EUR: '€', GBP: '£', JPY: '¥' };

/** "€" for EUR, "£" for GBP, "¥" for JPY, "$" for anything else. */
export function currencySign(currency: string | null | undefined): string {
  return currency && Object.hasOwn(CURRENCY_SIGNS, currency) ? CURRENCY_SIGNS[currency] : '$';
}

const upToCents = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });

/** A price in its own currency, at most two decimals: "€1,234.5"; the minus follows the sign: "$-3.5". */
export function formatPrice(value: number | null | undefined, currency: string | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return DASH;
  const rounded = roundHalfAwayFromZero(value, 2);
  return `${currencySign(currency)}${rounded < 0 ? '-' : ''}${upToCents.format(Math.abs(rounded))}`;
}

/**
 * A whole amount after its sign with en-US grouping, halves away from zero;
 * the minus follows the sign: 1234.5 → "$1,235", -12.5 → "$-13".
 */
export function formatAmount(value: number | null | undefined, sign = '$'): string {
  if (value === null || value === undefined || Number.isNaN(value)) return DASH;
  return `${sign}${wholeUnits.format(roundHalfAwayFromZero(value) || 0)}`;
}

/** A fraction as a whole percentage, halves up: 0.075 → "8%". */
export function formatWholePercent(value: number): string {
  return `${roundHalfUp(shiftDecimal(value, 2)) || 0}%`;
}

/** Days to the nearest whole day, halves up: 7.5 → "8 天"; absent → "—". */
export function formatDays(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return DASH;
  return `${roundHalfUp(value) || 0} 天`;
}

/** Fixed decimals, halves away from zero: (1.005, 2) → "1.01" where toFixed gives "1.00". */
export function formatFixed(value: number, digits: number): string {
  return (roundHalfAwayFromZero(value, digits) || 0).toFixed(digits);
}
