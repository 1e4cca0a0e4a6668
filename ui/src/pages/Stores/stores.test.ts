import { describe, expect, it } from 'vitest';
import type { Store } from '../../api/types';
import { authInput, editValuesOf, statusLook, storeStats, updateInput, visibleStores } from './stores';

const store = (over: Partial<Store>): Store => ({
  id: 's',
  sellerId: 'seller',
  marketplaceId: 'ATVPDKIKX0DER',
  groupId: null,
  displayName: 'Store',
  currency: 'USD',
  status: 'active',
  sortOrder: 0,
  createdAt: '',
  updatedAt: '',
  deletedAt: null,
  countryCode: 'US',
  marketplaceName: '美国',
  region: 'NA',
  groupName: null,
  sellerName: null,
  ...over,
});

const STORES = [
  store({ id: 'a', displayName: 'ACME US', sellerName: 'Lumora', countryCode: 'US' }),
  store({ id: 'b', displayName: '德国店', sellerName: 'acme trading', countryCode: 'DE', status: 'error' }),
  store({ id: 'c', displayName: 'Other', sellerName: null, countryCode: 'US', status: 'suspended' }),
];

describe('visibleStores', () => {
  it.each([
    ['', 'abc'],
    ['   ', 'abc'],
    [' ACME ', 'ab'],
    ['lumora', 'a'],
    ['其他', ''],
  ])('search %j keeps %s', (search, ids) => {
    expect(visibleStores(STORES, search).map((s) => s.id).join('')).toBe(ids);
  });
});

describe('storeStats', () => {
  it('counts countries in order of first appearance and every status but active as abnormal', () => {
    expect(storeStats(STORES, 2)).toEqual({ total: 3, countries: ['US', 'DE'], groups: 2, abnormal: 2 });
  });
  it('is all zero without stores', () => {
    expect(storeStats([], 0)).toEqual({ total: 0, countries: [], groups: 0, abnormal: 0 });
  });
});

it.each([
  ['active', '已授权', 'success'],
  ['paused', '已暂停', 'warning'],
  ['error', '授权异常', 'error'],
  ['revoked', '已撤销', 'default'],
  ['suspended', 'suspended', 'default'],
])('status %s reads %s in a %s tag', (status, label, color) => {
  expect(statusLook(status)).toEqual({ label, color });
});

describe('inputs', () => {
  it('sends the edited store back with its sort order, and no group when cleared', () => {
    const values = editValuesOf(store({ groupId: 'g1', sortOrder: 7, status: 'paused' }));
    expect(updateInput(values)).toEqual({
      sellerId: 'seller',
      marketplaceId: 'ATVPDKIKX0DER',
      displayName: 'Store',
      groupId: 'g1',
      currency: 'USD',
      status: 'paused',
      sortOrder: 7,
    });
    for (const cleared of [undefined, null, '']) {
      const input = updateInput({ ...values, groupId: cleared });
      expect(input.groupId).toBeUndefined();
      expect(input.sortOrder).toBe(7);
    }
  });

  it('leaves an empty group out of the authorisation', () => {
    const v = { displayName: 'n', marketplaceId: 'm', region: 'NA', currency: 'USD', lwaClientId: 'c', lwaClientSecret: 's', refreshToken: 'r' };
    expect(authInput({ ...v, groupId: undefined }).groupId).toBeUndefined();
    expect(authInput({ ...v, groupId: '' }).groupId).toBeUndefined();
    expect(authInput({ ...v, groupId: 'g' })).toEqual({ ...v, groupId: 'g' });
  });
});
