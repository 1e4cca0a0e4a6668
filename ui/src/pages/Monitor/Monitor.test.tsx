import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App, ConfigProvider } from 'antd';
import { afterEach, describe, expect, it } from 'vitest';
import { installShell, ipcError, type CommandImpl } from '../../test/shell';
import MonitorPage from './index';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => {
  cleanup();
  shell?.uninstall();
});

const STORES = [{ id: 's1', displayName: '美国主店', countryCode: 'US' }];
const ALERTS = [
  { id: 'a1', storeId: 's1', alertType: 'hijack', severity: 'high', asin: 'B01', title: '检测到跟卖', detail: null, status: 'open', detectedAt: '2026-06-20 09:00:00' },
  { id: 'a2', storeId: 's1', alertType: 'suppressed', severity: 'medium', asin: null, title: 'Listing 被压制', detail: null, status: 'acknowledged', detectedAt: '2026-06-20 08:00:00' },
];

function mount(commands: Record<string, CommandImpl>) {
  shell = installShell({ list_stores: () => STORES, ...commands });
  return render(
    <ConfigProvider button={{ autoInsertSpace: false }}>
      <App>
        <MonitorPage />
      </App>
    </ConfigProvider>,
  );
}

const cardValues = () =>
  [...document.querySelectorAll('.vl-monitor-card')].map((c) => c.querySelector('.vl-monitor-card-value')?.textContent);

describe('monitor page', () => {
  it('lists the alerts with severity, status and counts, and filters by status', async () => {
    mount({ list_alerts: ({ status }) => (status === 'open' ? ALERTS.slice(0, 1) : ALERTS) });
    await screen.findByText('检测到跟卖');
    expect(screen.getByText('美国主店 · US · B01 · 2026-06-20 09:00:00')).toBeTruthy();
    expect(screen.getByText('美国主店 · US · 2026-06-20 08:00:00')).toBeTruthy();
    expect(screen.getByText('高')).toBeTruthy();
    expect(screen.getByText('中')).toBeTruthy();
    expect(screen.getByText('处理中')).toBeTruthy();
    expect(screen.getAllByText('处理').length).toBe(1);
    expect(cardValues()).toEqual(['1', '0', '1', '0', '0']);
    expect(shell!.callsOf('list_alerts')[0].args).toEqual({});

    fireEvent.click(screen.getByText('未处理'));
    await waitFor(() => expect(shell!.callsOf('list_alerts').length).toBe(2));
    expect(shell!.callsOf('list_alerts')[1].args).toEqual({ status: 'open' });
    await waitFor(() => expect(screen.queryByText('Listing 被压制')).toBeNull());
    expect(cardValues()).toEqual(['1', '0', '0', '0', '0']);
  });

  it('sends one case call per row however often "处理" is clicked meanwhile', async () => {
    let finish: (v: string) => void = () => undefined;
    mount({
      list_alerts: () => ALERTS,
      open_alert_case: () => new Promise<string>((resolve) => (finish = resolve)),
    });
    const button = (await screen.findByText('处理')).closest('button')!;
    fireEvent.click(button);
    fireEvent.click(button);
    await waitFor(() => expect(button.className).toContain('ant-btn-loading'));
    fireEvent.click(button);
    // The row menu offers the same action, disabled meanwhile.
    fireEvent.contextMenu(screen.getByText('检测到跟卖'));
    const item = (await screen.findByText('处理（开案）')).closest('li')!;
    expect(item.className).toContain('ant-dropdown-menu-item-disabled');
    fireEvent.click(item);
    expect(shell!.callsOf('open_alert_case')).toEqual([{ cmd: 'open_alert_case', args: { alertId: 'a1' } }]);
    finish('case-1');
    await screen.findByText('已开案，进入案件处理流');
    await waitFor(() => expect(shell!.callsOf('list_alerts').length).toBe(2));
    expect(shell!.callsOf('open_alert_case').length).toBe(1);
  });

  it('keeps the rows shown when a reload fails, and shows the failure', async () => {
    let fail = false;
    mount({
      list_alerts: () => (fail ? ipcError('DATABASE_ERROR', '数据库错误: no such table: monitor_alert') : ALERTS),
      open_alert_case: () => ipcError('NOT_FOUND', '未找到: 告警 a1 不存在'),
    });
    await screen.findByText('检测到跟卖');
    fireEvent.click(screen.getByText('处理'));
    await screen.findByText('未找到: 告警 a1 不存在');
    expect(shell!.callsOf('list_alerts').length).toBe(1);

    fail = true;
    fireEvent.click(screen.getByText('未处理'));
    await screen.findByText('数据库错误: no such table: monitor_alert');
    expect(screen.getByText('检测到跟卖')).toBeTruthy();
    expect(screen.getByText('Listing 被压制')).toBeTruthy();
  });
});
