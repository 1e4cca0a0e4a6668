// What the returns page derives: cards over the per-SKU stats, reason shares
// over the raw return rows, and the colour of a return rate.
import type { ReturnRecord, ReturnStats } from './api';
import { roundHalfUp } from '../../lib/format';

const REASONS: Record<string, string> = {
  not_as_described: '尺寸/描述不符',
  defective: '质量问题',
  no_longer_needed: '不再需要',
  ordered_by_mistake: '误买/买错',
  other: '其他',
};

export function reasonLabel(reason: string): string {
  return Object.hasOwn(REASONS, reason) ? REASONS[reason] : reason;
}

/** Whole percent of part in total, halves up; 0 without a total. */
export function sharePercent(part: number, total: number): number {
  return total > 0 ? roundHalfUp((part * 100) / total) : 0;
}

export interface ReturnFigures {
  /** Returned units over units sold, as a fraction; 0 when nothing was sold. */
  overallRate: number;
  refundLoss: number;
  /** Whole percents adding up to 100; null when no returned unit is classified. */
  sellableShare: number | null;
  unsellableShare: number | null;
}

export function returnFigures(stats: ReturnStats[]): ReturnFigures {
  const sum = (pick: (s: ReturnStats) => number) => stats.reduce((acc, s) => acc + pick(s), 0);
  const units = sum((s) => s.unitsSold);
  const sellable = sum((s) => s.sellable);
  const classified = sellable + sum((s) => s.unsellable);
  const sellableShare = classified > 0 ? sharePercent(sellable, classified) : null;
  return {
    overallRate: units > 0 ? sum((s) => s.totalQuantity) / units : 0,
    refundLoss: sum((s) => s.refundLoss),
    sellableShare,
    unsellableShare: sellableShare === null ? null : 100 - sellableShare,
  };
}

export interface ReasonShare {
  reason: string;
  label: string;
  share: number;
}

/** At most five reasons by share, largest first; ties keep the order the reasons first occur in. */
export function reasonTop(records: ReturnRecord[]): ReasonShare[] {
  const quantities = new Map<string, number>();
  let total = 0;
  for (const r of records) {
    const reason = r.reason ?? 'other';
    quantities.set(reason, (quantities.get(reason) ?? 0) + r.quantity);
    total += r.quantity;
  }
  return [...quantities]
    .map(([reason, quantity]) => ({ reason, label: reasonLabel(reason), share: sharePercent(quantity, total) }))
    .sort((a, b) => b.share - a.share) // stable: ties stay in first-seen order
    .slice(0, 5);
}

/** Danger when abnormal, success below 3 %, else the default colour. */
export function rateColor(row: ReturnStats): string | undefined {
  if (row.isAbnormal) return 'var(--danger)';
  if (row.returnRate !== null && row.returnRate < 0.03) return 'var(--success)';
  return undefined;
}
