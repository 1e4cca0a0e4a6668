import { invoke } from '../lib/command';
import type { Role } from '../lib/roles';

// The stored role; used inside the shell only.
export const roleApi = {
  getCurrent: () => invoke<Role>('get_current_role'),
  setCurrent: (role: Role) => invoke<null>('set_current_role', { role }),
};
