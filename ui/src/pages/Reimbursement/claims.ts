// What the reimbursement page derives from the claims: tags, the window
// column, cards and the quick filter. The window itself comes from list_claims.
import type { ReimbursementClaim } from './api';
import { DASH } from '../../lib/format';

export interface TagLook {
  text: string;
  /** Preset tag colour; undefined for the default tag. */
  color?: string;
}

const TYPES: Record<string, TagLook> = {
  lost: { text: '仓内丢失', color: 'error' },
  damaged: { text: '运损', color: 'orange' },
  fee_discrepancy: { text: '多扣费用', color: 'blue' },
  overcharge: { text: '费用差异', color: 'blue' },
};

const STATUSES: Record<string, TagLook> = {
  discovered: { text: '待提交', color: 'warning' },
  filed: { text: '已提交', color: 'blue' },
  approved: { text: '已批准', color: 'cyan' },
  reimbursed: { text: '已赔付', color: 'success' },
  rejected: { text: '已驳回' },
  expired: { text: '窗口已关' },
};

export const typeLook = (type: string): TagLook => (Object.hasOwn(TYPES, type) ? TYPES[type] : { text: type });
export const statusLook = (status: string): TagLook =>
  Object.hasOwn(STATUSES, status) ? STATUSES[status] : { text: status };

/** 0 to 7 days left, whatever the status. */
export const isClosing = (c: ReimbursementClaim) =>
  c.windowDaysLeft !== null && c.windowDaysLeft >= 0 && c.windowDaysLeft <= 7;

export const canFile = (c: ReimbursementClaim) => c.status === 'discovered';

export function windowLook(daysLeft: number | null): { text: string; color?: string } {
  if (daysLeft === null) return { text: DASH };
  if (daysLeft < 0) return { text: '已关', color: 'var(--text-muted)' };
  const text = `${daysLeft} 天`;
  if (daysLeft <= 7) return { text, color: 'var(--danger)' };
  if (daysLeft <= 14) return { text, color: 'var(--warning)' };
  return { text };
}

export interface ClaimFigures {
  pendingAmount: number;
  recovered: number;
  inProgress: number;
  closing: number;
}

/** Over every loaded claim, whatever the quick filter shows. */
export function claimFigures(claims: ReimbursementClaim[]): ClaimFigures {
  const amount = (statuses: string[]) =>
    claims.filter((c) => statuses.includes(c.status)).reduce((sum, c) => sum + c.claimAmount, 0);
  return {
    pendingAmount: amount(['discovered', 'filed']),
    recovered: amount(['reimbursed']),
    inProgress: claims.filter((c) => c.status === 'filed' || c.status === 'approved').length,
    closing: claims.filter(isClosing).length,
  };
}

export const QUICK_FILTERS = ['全部', '待提交', '窗口将关'] as const;
export type QuickFilter = (typeof QUICK_FILTERS)[number];

/** The command's order is kept. */
export function quickFiltered(claims: ReimbursementClaim[], filter: QuickFilter): ReimbursementClaim[] {
  if (filter === '待提交') return claims.filter(canFile);
  if (filter === '窗口将关') return claims.filter(isClosing);
  return claims;
}
