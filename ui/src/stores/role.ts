import { create } from 'zustand';
import { roleApi } from '../api/role';
import { roleHasPermission, type Permission, type Role } from '../lib/roles';

interface RoleState {
  role: Role;
  load: () => Promise<void>;
  setRole: (role: Role) => Promise<void>;
}

// The one shared value that outlives a restart: the program stores it.
export const roleStore = create<RoleState>()((set) => ({
  role: 'boss',
  load: async () => {
    const role = await roleApi.getCurrent();
    set({ role });
  },
  setRole: async (role) => {
    await roleApi.setCurrent(role);
    set({ role });
  },
}));

/** Whether the current role holds the permission. */
export function hasPermission(perm: Permission): boolean {
  return roleHasPermission(roleStore.getState().role, perm);
}

export function useHasPermission(perm: Permission): boolean {
  return roleStore((s) => roleHasPermission(s.role, perm));
}
