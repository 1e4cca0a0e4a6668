import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installShell, ipcError } from '../test/shell';
import { modelStore } from './model';
import { hasPermission, roleStore } from './role';
import { themeStore } from './theme';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => shell?.uninstall());

describe('themeStore', () => {
  it('cycles from the default light through system and dark back to light', () => {
    themeStore.setState({ theme: 'light' });
    const seen = [];
    for (let i = 0; i < 3; i++) {
      themeStore.getState().toggleTheme();
      seen.push(themeStore.getState().theme);
    }
    expect(seen).toEqual(['system', 'dark', 'light']);
  });
});

describe('roleStore', () => {
  beforeEach(() => roleStore.setState({ role: 'boss' }));

  it('loads the stored role and answers permissions for it', async () => {
    shell = installShell({ get_current_role: () => 'finance' });
    await roleStore.getState().load();
    expect(roleStore.getState().role).toBe('finance');
    expect(hasPermission('exportData')).toBe(true);
    expect(hasPermission('mcpWrite')).toBe(false);
  });

  it('sets the role only after the program stored it', async () => {
    let stored = 'boss';
    shell = installShell({
      set_current_role: ({ role }) => {
        if (role === 'viewer') return ipcError('DATABASE_ERROR', '数据库错误: disk I/O error');
        stored = role as string;
        return null;
      },
    });
    await roleStore.getState().setRole('operator');
    expect([roleStore.getState().role, stored]).toEqual(['operator', 'operator']);

    await expect(roleStore.getState().setRole('viewer')).rejects.toMatchObject({ code: 'DATABASE_ERROR' });
    expect(roleStore.getState().role).toBe('operator');
  });

  it('keeps the role when loading fails', async () => {
    shell = installShell({ get_current_role: () => ipcError('DATABASE_ERROR', '数据库错误: locked') });
    await expect(roleStore.getState().load()).rejects.toBeTruthy();
    expect(roleStore.getState().role).toBe('boss');
  });
});

describe('modelStore.refresh', () => {
  beforeEach(() => modelStore.setState({ accounts: [], models: [], loading: false }));

  it('asks for all models (no account filter) and stores both lists', async () => {
    shell = installShell({
      list_provider_accounts: () => [{ id: 'a1' }],
      list_ai_models: () => [{ id: 'm1' }, { id: 'm2' }],
    });
    const pending = modelStore.getState().refresh();
    expect(modelStore.getState().loading).toBe(true);
    await pending;
    expect(shell.callsOf('list_ai_models')).toEqual([{ cmd: 'list_ai_models', args: {} }]);
    expect(modelStore.getState()).toMatchObject({ accounts: [{ id: 'a1' }], models: [{ id: 'm1' }, { id: 'm2' }], loading: false });
  });

  it('keeps both lists when one call fails, and clears loading', async () => {
    modelStore.setState({ accounts: [{ id: 'old' } as never] });
    shell = installShell({
      list_provider_accounts: () => [{ id: 'new' }],
      list_ai_models: () => ipcError('DATABASE_ERROR', '数据库错误: x'),
    });
    await expect(modelStore.getState().refresh()).rejects.toMatchObject({ code: 'DATABASE_ERROR' });
    expect(modelStore.getState()).toMatchObject({ accounts: [{ id: 'old' }], models: [], loading: false });
  });
});
