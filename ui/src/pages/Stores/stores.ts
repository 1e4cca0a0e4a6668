// Pure logic of the stores page: status look, visible rows, stat cards and
// the inputs its dialogs send.
import type { AddStoreAuthInput, Store, StoreInput } from '../../api/types';

export type TagColor = 'success' | 'warning' | 'error' | 'default';

export interface StatusLook {
  label: string;
  color: TagColor;
}

export const STORE_STATUSES: readonly (StatusLook & { value: string })[] = [
  { value: 'active', label: '已授权', color: 'success' },
  { value: 'paused', label: '已暂停', color: 'warning' },
  { value: 'error', label: '授权异常', color: 'error' },
  { value: 'revoked', label: '已撤销', color: 'default' },
];

/** A status outside the table shows as itself in a default tag. */
export function statusLook(status: string): StatusLook {
  const known = STORE_STATUSES.find((s) => s.value === status);
  return known ? { label: known.label, color: known.color } : { label: status, color: 'default' };
}

/** Stores whose name or seller name contains the trimmed search text, in any case. */
export function visibleStores(stores: readonly Store[], search: string): Store[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...stores];
  return stores.filter(
    (s) => s.displayName.toLowerCase().includes(needle) || (s.sellerName ?? '').toLowerCase().includes(needle),
  );
}

export interface StoreStats {
  total: number;
  countries: string[];
  groups: number;
  abnormal: number;
}

/** Over the stores of the group filter; the search does not change them. */
export function storeStats(stores: readonly Store[], groupCount: number): StoreStats {
  const countries: string[] = [];
  for (const s of stores) {
    if (!countries.includes(s.countryCode)) countries.push(s.countryCode);
  }
  return {
    total: stores.length,
    countries,
    groups: groupCount,
    abnormal: stores.filter((s) => s.status !== 'active').length,
  };
}

export interface EditValues {
  sellerId: string;
  marketplaceId: string;
  groupId?: string | null;
  displayName: string;
  currency: string;
  status: string;
  sortOrder: number;
}

export function editValuesOf(store: Store): EditValues {
  return {
    sellerId: store.sellerId,
    marketplaceId: store.marketplaceId,
    groupId: store.groupId ?? undefined,
    displayName: store.displayName,
    currency: store.currency,
    status: store.status,
    sortOrder: store.sortOrder,
  };
}

/** A cleared group is left out, so the store loses its group. */
export function updateInput(v: EditValues): StoreInput {
  return {
    sellerId: v.sellerId,
    marketplaceId: v.marketplaceId,
    displayName: v.displayName,
    groupId: v.groupId || undefined,
    currency: v.currency,
    status: v.status,
    sortOrder: v.sortOrder,
  };
}

export type AuthValues = Omit<AddStoreAuthInput, 'groupId'> & { groupId?: string | null };

export function authInput(v: AuthValues): AddStoreAuthInput {
  return {
    displayName: v.displayName,
    marketplaceId: v.marketplaceId,
    region: v.region,
    currency: v.currency,
    groupId: v.groupId || undefined,
    lwaClientId: v.lwaClientId,
    lwaClientSecret: v.lwaClientSecret,
    refreshToken: v.refreshToken,
  };
}
