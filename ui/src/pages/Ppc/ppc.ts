// What the advertising page derives from the loaded terms and suggestions.
import { formatRate } from '../../lib/format';
import type { AdSearchTerm, AdSuggestion } from './api';

export const ACOS_TARGET = 0.2;

export type PpcView = '全部' | '可收割' | '建议否定';
export const PPC_VIEWS: PpcView[] = ['全部', '可收割', '建议否定'];

export type TagColor = 'error' | 'warning' | 'success' | 'default';

const KINDS: Record<string, { label: string; color: TagColor }> = {
  negate: { label: '否定', color: 'error' },
  bid_down: { label: '降价', color: 'warning' },
  harvest: { label: '收割→精准', color: 'success' },
};

export function suggestionTag(kind: string): { label: string; color: TagColor } {
  return Object.hasOwn(KINDS, kind) ? KINDS[kind] : { label: kind, color: 'default' };
}

/** Suggestion per search-term text; a later suggestion for the same text wins. */
export function suggestionIndex(suggestions: readonly AdSuggestion[]): Map<string, AdSuggestion> {
  const index = new Map<string, AdSuggestion>();
  for (const s of suggestions) index.set(s.searchTerm, s);
  return index;
}

export function countKind(suggestions: readonly AdSuggestion[], kind: string): number {
  return suggestions.filter((s) => s.kind === kind).length;
}

export interface PpcTotals {
  spend: number;
  sales: number;
  /** Spend over sales as a fraction, 0 when there were no sales. */
  acos: number;
}

export function totals(terms: readonly AdSearchTerm[]): PpcTotals {
  let spend = 0;
  let sales = 0;
  for (const t of terms) {
    spend += t.spend;
    sales += t.sales;
  }
  return { spend, sales, acos: sales > 0 ? spend / sales : 0 };
}

export function visibleRows(
  terms: readonly AdSearchTerm[],
  index: ReadonlyMap<string, AdSuggestion>,
  view: PpcView,
): AdSearchTerm[] {
  if (view === '全部') return [...terms];
  const kind = view === '可收割' ? 'harvest' : 'negate';
  return terms.filter((t) => index.get(t.searchTerm)?.kind === kind);
}

export type CellColor = 'var(--danger)' | 'var(--warning)' | 'var(--success)';

/** The ACOS cell: spend without orders is unbounded; otherwise coloured against the target. */
export function acosCell(term: Pick<AdSearchTerm, 'orders' | 'spend' | 'acos'>): { text: string; color?: CellColor } {
  if (term.orders === 0 && term.spend > 0) return { text: '∞', color: 'var(--danger)' };
  if (term.acos === null || term.acos === undefined) return { text: '—' };
  const color = term.acos > 0.25 ? 'var(--danger)' : term.acos > 0.2 ? 'var(--warning)' : 'var(--success)';
  return { text: formatRate(term.acos), color };
}
