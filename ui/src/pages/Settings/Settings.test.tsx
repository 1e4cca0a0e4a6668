import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App, ConfigProvider } from 'antd';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { STORES_CHANGED_EVENT } from '../../lib/events';
import { roleStore } from '../../stores/role';
import { installShell, ipcError, type CommandImpl } from '../../test/shell';
import { integrityOutcome } from './data';
import SettingsPage from './index';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => {
  cleanup();
  shell?.uninstall();
});

const BACKUP = { name: 'velstrand_20260131_140509.vlbak', path: '/d/backups/velstrand_20260131_140509.vlbak', sizeBytes: 1023, modifiedAt: '2026-01-31 14:05:09' };

function mount(commands: Record<string, CommandImpl>) {
  shell = installShell({
    get_system_info: () => ({ os: 'linux', arch: 'x86_64', appVersion: '0.1.0', dataDir: '/d' }),
    list_backups: () => [BACKUP],
    get_backup_dir: () => '/d/backups',
    is_demo_seeded: () => true,
    ...commands,
  });
  render(
    <ConfigProvider button={{ autoInsertSpace: false }}>
      <App>
        <SettingsPage />
      </App>
    </ConfigProvider>,
  );
}

const openTab = (label: string) => fireEvent.click(screen.getByText(label));

describe('integrityOutcome', () => {
  it.each([
    ['ok', true],
    ['OK', false],
    ['ok ', false],
    ['*** in database main ***\nPage 5: btreeInitPage() returns error code 11', false],
  ])('%j is sound: %s', (text, sound) => {
    const outcome = integrityOutcome(text);
    expect(outcome.ok).toBe(sound);
    if (!outcome.ok) {
      expect(outcome.title).toBe('检测到数据库异常');
      expect(outcome.content).toBe(`完整性检查返回：${text}。建议用最近一次备份恢复。`);
    }
  });
});

describe('settings page', () => {
  beforeEach(() => roleStore.setState({ role: 'boss' }));

  it('opens the warning dialog for an integrity finding, and nothing else happens', async () => {
    mount({ db_integrity_check: () => 'row 3 missing from index idx_x' });
    openTab('数据与同步');
    await screen.findByText('velstrand_20260131_140509.vlbak');
    expect(screen.getByText('2026-01-31 14:05:09 · 1023 B')).toBeTruthy();
    const before = shell!.calls.length;
    fireEvent.click(screen.getByText('完整性检测'));
    await waitFor(() => expect(document.querySelector('.ant-modal-confirm-title')?.textContent).toBe('检测到数据库异常'));
    expect(screen.getByText('完整性检查返回：row 3 missing from index idx_x。建议用最近一次备份恢复。')).toBeTruthy();
    expect(shell!.calls.slice(before).map((c) => c.cmd)).toEqual(['db_integrity_check']);
  });

  it('backs up without a name, and clearing demo data raises the stores event once', async () => {
    let events = 0;
    const count = () => events++;
    window.addEventListener(STORES_CHANGED_EVENT, count);
    mount({ backup_database: () => '/d/backups/new.vlbak', clear_demo_data: () => null });
    openTab('数据与同步');
    await screen.findByText('已载入演示店铺及样例数据；接入真实店铺前建议清除');
    fireEvent.click(screen.getByText('立即备份'));
    await screen.findByText('已生成加密备份：/d/backups/new.vlbak');
    expect(shell!.callsOf('backup_database')).toEqual([{ cmd: 'backup_database', args: {} }]);

    fireEvent.click(screen.getByText('清除演示数据'));
    fireEvent.click(await screen.findByText('清除'));
    await screen.findByText('演示数据已清除');
    expect(screen.getByText('未载入。可在「店铺中心」空态一键载入，先体验全站再接入真实店铺')).toBeTruthy();
    expect(events).toBe(1);
    window.removeEventListener(STORES_CHANGED_EVENT, count);
  });

  it('keeps showing the previous role when storing the new one fails', async () => {
    mount({ set_current_role: () => ipcError('DATABASE_ERROR', '数据库错误: disk I/O error') });
    await waitFor(() => expect(document.querySelector('.vl-select-role')?.textContent).toBe('老板'));
    fireEvent.mouseDown(document.querySelector('.vl-select-role .ant-select-content, .vl-select-role')!);
    fireEvent.click(await screen.findByTitle('只读访客'));
    await screen.findByText('数据库错误: disk I/O error');
    expect(shell!.callsOf('set_current_role')).toEqual([{ cmd: 'set_current_role', args: { role: 'viewer' } }]);
    expect(roleStore.getState().role).toBe('boss');
    expect(document.querySelector('.vl-select-role')?.textContent).toBe('老板');
  });
});
