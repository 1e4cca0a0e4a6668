import { describe, expect, it } from 'vitest';
import type { ReimbursementClaim } from './api';
import { claimFigures, isClosing, quickFiltered, statusLook, typeLook, windowLook } from './claims';

const claim = (over: Partial<ReimbursementClaim>): ReimbursementClaim => ({
  id: 'c',
  storeId: 's1',
  claimType: 'lost',
  sku: null,
  asin: null,
  quantity: 1,
  unitCost: 0,
  claimAmount: 0,
  eventDate: null,
  evidence: null,
  status: 'discovered',
  caseNumber: null,
  createdAt: '2026-06-01 00:00:00',
  updatedAt: '2026-06-01 00:00:00',
  windowDaysLeft: null,
  ...over,
});

describe('window column', () => {
  it.each([
    [60, '60 天', undefined],
    [20, '20 天', undefined],
    [15, '15 天', undefined],
    [14, '14 天', 'var(--warning)'],
    [10, '10 天', 'var(--warning)'],
    [8, '8 天', 'var(--warning)'],
    [7, '7 天', 'var(--danger)'],
    [0, '0 天', 'var(--danger)'],
    [-1, '已关', 'var(--text-muted)'],
    [null, '—', undefined],
  ])('%s days left read %s in %s', (days, text, color) => {
    expect(windowLook(days)).toEqual(color ? { text, color } : { text });
  });

  it.each([
    [8, false],
    [7, true],
    [0, true],
    [-1, false],
    [null, false],
  ])('%s days left closing: %s', (windowDaysLeft, closing) => {
    expect(isClosing(claim({ windowDaysLeft }))).toBe(closing);
  });
});

describe('tags', () => {
  it.each([
    ['lost', '仓内丢失', 'error'],
    ['damaged', '运损', 'orange'],
    ['fee_discrepancy', '多扣费用', 'blue'],
    ['overcharge', '费用差异', 'blue'],
    ['lost_warehouse', 'lost_warehouse', undefined],
  ])('type %s: %s', (type, text, color) => {
    expect(typeLook(type)).toEqual(color ? { text, color } : { text });
  });
  it.each([
    ['discovered', '待提交', 'warning'],
    ['filed', '已提交', 'blue'],
    ['approved', '已批准', 'cyan'],
    ['reimbursed', '已赔付', 'success'],
    ['rejected', '已驳回', undefined],
    ['expired', '窗口已关', undefined],
    ['paused', 'paused', undefined],
  ])('status %s: %s', (status, text, color) => {
    expect(statusLook(status)).toEqual(color ? { text, color } : { text });
  });
});

describe('cards and quick filter', () => {
  const claims = [
    claim({ id: 'a', status: 'discovered', claimAmount: 100.5, windowDaysLeft: 30 }),
    claim({ id: 'b', status: 'filed', claimAmount: 50, windowDaysLeft: 3 }),
    claim({ id: 'c', status: 'approved', claimAmount: 999, windowDaysLeft: null }),
    claim({ id: 'd', status: 'reimbursed', claimAmount: 78, windowDaysLeft: 5 }),
    claim({ id: 'e', status: 'expired', claimAmount: 40, windowDaysLeft: -1 }),
    claim({ id: 'f', status: 'discovered', claimAmount: 0, windowDaysLeft: 0 }),
  ];
  it('sums pending and recovered amounts, counts claims in progress and closing windows', () => {
    expect(claimFigures(claims)).toEqual({ pendingAmount: 150.5, recovered: 78, inProgress: 2, closing: 3 });
    expect(claimFigures([])).toEqual({ pendingAmount: 0, recovered: 0, inProgress: 0, closing: 0 });
  });
  it.each([
    ['全部', ['a', 'b', 'c', 'd', 'e', 'f']],
    ['待提交', ['a', 'f']],
    ['窗口将关', ['b', 'd', 'f']],
  ] as const)('%s keeps %j in order', (filter, ids) => {
    expect(quickFiltered(claims, filter).map((c) => c.id)).toEqual(ids);
  });
});
