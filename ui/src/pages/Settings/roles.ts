import { ROLES, type Role } from '../../lib/roles';

export const ROLE_LABELS: Readonly<Record<Role, string>> = {
  boss: '老板',
  operator: '运营',
  advertiser: '广告',
  finance: '财务',
  viewer: '只读访客',
};

export const ROLE_OPTIONS = ROLES.map((value) => ({ value, label: ROLE_LABELS[value] }));
