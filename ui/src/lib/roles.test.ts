import { describe, expect, it } from 'vitest';
import { ROLE_PERMISSIONS, roleHasPermission, ROLES, type Permission } from './roles';

const PERMS: Permission[] = ['viewProfit', 'manageToken', 'mcpWrite', 'exportData'];

describe('ROLE_PERMISSIONS', () => {
  it.each([
    ['boss', [true, true, true, true]],
    ['finance', [true, false, false, true]],
    ['operator', [false, false, false, false]],
    ['advertiser', [false, false, false, false]],
    ['viewer', [false, false, false, false]],
  ] as const)('%s holds exactly its permissions', (role, expected) => {
    expect(PERMS.map((p) => roleHasPermission(role, p))).toEqual(expected);
  });

  it('covers the five roles', () => {
    expect(Object.keys(ROLE_PERMISSIONS).sort()).toEqual([...ROLES].sort());
  });
});
