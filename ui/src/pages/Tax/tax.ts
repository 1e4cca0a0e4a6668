// What the tax page derives from the VAT summary; all VAT arithmetic is the command's.
import type { TaxBasis, TaxRegionView } from './api';
import { DASH, formatAmount, formatWholePercent } from '../../lib/format';

const SIGNS: Record<string, string> = { GBP: '£', USD: '$', JPY: '¥' };

/** "£", "$" or "¥" by the currency code; "€" for any other code or none. */
export function taxSign(currency?: string | null): string {
  return currency && Object.hasOwn(SIGNS, currency) ? SIGNS[currency] : '€';
}

/** The cards pass no currency, so they always read in "€". */
export const formatTaxAmount = (value: number, currency?: string | null) => formatAmount(value, taxSign(currency));

export const rateText = (rate: number) => (rate > 0 ? formatWholePercent(rate) : DASH);

export const salesHeader = (basis: TaxBasis) => `销售额(${basis === 'net' ? '不含税' : '含税'})`;

/** The earliest due date of the self-declared regions, compared as text; null with none. */
export function earliestDeadline(regions: TaxRegionView[]): string | null {
  const dates = regions
    .filter((r) => !r.facilitated && r.dueDate)
    .map((r) => r.dueDate as string)
    .sort();
  return dates[0] ?? null;
}
