// What the inventory page derives from the replenishment plans: risk looks,
// cards, the rows shown and the purchase list.
import { exportApi, type ReplenishmentPlan } from './api';
import { roundHalfUp } from '../../lib/format';

export interface RiskLook {
  tag: string;
  /** Preset tag colour; undefined for the default tag. */
  tagColor?: string;
  /** Colour of the days-of-cover figure. */
  color: string;
}

const RISKS: Record<string, RiskLook> = {
  high: { tag: '高', tagColor: 'error', color: 'var(--danger)' },
  medium: { tag: '中', tagColor: 'warning', color: 'var(--warning)' },
  low: { tag: '充足', tagColor: 'success', color: 'var(--success)' },
};

export function riskLook(risk: string): RiskLook {
  return Object.hasOwn(RISKS, risk) ? RISKS[risk] : { tag: risk, color: 'var(--success)' };
}

export const needsReplenishment = (p: ReplenishmentPlan) => p.suggestedQty > 0;

export interface InventoryFigures {
  highRisk: number;
  dueWithin7Days: number;
  inbound: number;
  needed: number;
}

/** Over every loaded plan, whatever the search and the checkbox show. */
export function inventoryFigures(plans: ReplenishmentPlan[]): InventoryFigures {
  return {
    highRisk: plans.filter((p) => p.stockoutRisk === 'high').length,
    // Days as the table shows them (7.4 reads "7 天" and counts; 7.5 reads "8 天" and does not).
    dueWithin7Days: plans.filter((p) => p.daysOfCover !== null && roundHalfUp(p.daysOfCover) <= 7 && needsReplenishment(p))
      .length,
    inbound: plans.reduce((sum, p) => sum + p.inbound, 0),
    needed: plans.filter(needsReplenishment).length,
  };
}

/** Search on SKU or ASIN in any letter case, then optionally only the rows to replenish; order kept. */
export function visibleRows(plans: ReplenishmentPlan[], search: string, onlyNeeded: boolean): ReplenishmentPlan[] {
  const needle = search.trim().toLowerCase();
  return plans.filter(
    (p) =>
      (needle === '' || p.sku.toLowerCase().includes(needle) || (p.asin ?? '').toLowerCase().includes(needle)) &&
      (!onlyNeeded || needsReplenishment(p)),
  );
}

/** "采购单_" + the UTC date (the first ten characters of the ISO time stamp) + ".csv". */
export function purchaseListFileName(now: Date): string {
  return `采购单_${now.toISOString().slice(0, 10)}.csv`;
}

export interface ExportColumn<T> {
  header: string;
  value: (item: T) => unknown;
}

/** Numbers as their shortest decimal text, an absent value as empty text. */
export function csvText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** One CSV row per item with the columns' values as text; answers the written file's path. */
export function exportTable<T>(filename: string, columns: ExportColumn<T>[], items: T[]): Promise<string> {
  return exportApi.csv(
    filename,
    columns.map((c) => c.header),
    items.map((item) => columns.map((c) => csvText(c.value(item)))),
  );
}

export const PURCHASE_COLUMNS: ExportColumn<ReplenishmentPlan>[] = [
  { header: 'SKU', value: (p) => p.sku },
  { header: 'ASIN', value: (p) => p.asin },
  { header: '可售', value: (p) => p.available },
  { header: '在途', value: (p) => p.inbound },
  { header: '日均销量', value: (p) => p.dailySales },
  { header: '建议采购量', value: (p) => p.suggestedQty },
  { header: '断货风险', value: (p) => p.stockoutRisk },
];
