// Which role may do what. Only the pages look at roles; commands check none.

export type Role = 'boss' | 'operator' | 'advertiser' | 'finance' | 'viewer';

export type Permission = 'viewProfit' | 'manageToken' | 'mcpWrite' | 'exportData';

export const ROLES: readonly Role[] = ['boss', 'operator', 'advertiser', 'finance', 'viewer'];

export const ROLE_PERMISSIONS: Readonly<Record<Role, readonly Permission[]>> = {
  boss: ['viewProfit', 'manageToken', 'mcpWrite', 'exportData'],
  finance: ['viewProfit', 'exportData'],
  operator: [],
  advertiser: [],
  viewer: [],
};

export function roleHasPermission(role: Role, perm: Permission): boolean {
  return ROLE_PERMISSIONS[role]?.includes(perm) ?? false;
}
