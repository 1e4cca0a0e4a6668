import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { App } from 'antd';
import { afterEach, describe, expect, it } from 'vitest';
import { notifyStoresChanged } from '../../lib/events';
import { installShell, ipcError, type CommandImpl } from '../../test/shell';
import DashboardPage from './index';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => {
  cleanup();
  shell?.uninstall();
});

const SUMMARY = {
  storeCount: 3,
  marketplaceCount: 2,
  groupCount: 1,
  abnormalCount: 1,
  gmv: 1234567.4,
  netProfit: 0,
  adSpend: 0,
  avgAcos: 0.1234,
  alertCount: 0,
  dataPending: false,
};

const ROWS = [
  { storeId: 's1', displayName: '美国主店', countryCode: 'US', marketplaceName: 'Amazon.com', groupName: '北美组', status: 'active', settlementTotal: 1500.4, netProfit: -12, acos: 0 },
  { storeId: 's2', displayName: '德国店', countryCode: 'DE', marketplaceName: 'Amazon.de', groupName: null, status: 'paused', settlementTotal: 0, netProfit: 0, acos: 0 },
  { storeId: 's3', displayName: '日本店', countryCode: 'JP', marketplaceName: 'Amazon.co.jp', groupName: null, status: 'closed', settlementTotal: 0, netProfit: 0, acos: 0 },
];

const freshness = (over: Record<string, unknown>) => ({ status: 'never', lastRunAt: null, windowStart: null, windowEnd: null, lastError: null, attempts: 0, ...over });

function mount(commands: Record<string, CommandImpl>) {
  shell = installShell({ get_sync_freshness: ({ jobType }) => freshness({ jobType }), ...commands });
  return render(
    <App>
      <DashboardPage />
    </App>,
  );
}

const text = () => document.body.textContent ?? '';

describe('dashboard page', () => {
  it('shows counts, money, rates and one overview row per store', async () => {
    mount({ dashboard_summary: () => SUMMARY, store_overview: () => ROWS });
    await screen.findByText('美国主店');
    expect(text()).toContain('跨 3 个店铺 · 2 个站点聚合');
    expect(text()).not.toContain('数据待同步');
    expect(screen.getByText('$1,234,567')).toBeTruthy();
    expect(screen.getByText('12.3%')).toBeTruthy();
    expect(screen.queryByText('待同步')).toBeNull();
    expect(text()).toContain('指标随同步实时更新');

    const rows = document.querySelectorAll('.ant-table-tbody tr[data-row-key]');
    expect(rows.length).toBe(3);
    const us = within(rows[0] as HTMLElement);
    expect(us.getByText('US · Amazon.com')).toBeTruthy();
    expect(us.getByText('$1,500')).toBeTruthy();
    expect(us.getByText('-$12').style.color).toBe('var(--danger)');
    expect(us.getByText('良好')).toBeTruthy();
    const de = within(rows[1] as HTMLElement);
    expect(de.getByText('—')).toBeTruthy();
    expect([de.getByText('注意'), de.getByText('暂停')].length).toBe(2);
    expect(de.getByText('$0', { selector: 'span' }).style.color).toBe('var(--success)');
    const jp = within(rows[2] as HTMLElement);
    expect([jp.getByText('失效'), jp.getByText('已撤销')].length).toBe(2);
  });

  it('marks every figure pending while no settlement has arrived', async () => {
    mount({ dashboard_summary: () => ({ ...SUMMARY, dataPending: true }), store_overview: () => [] });
    await waitFor(() => expect(text()).toContain('跨 3 个店铺 · 2 个站点聚合 · 数据待同步'));
    expect(screen.getAllByText('待同步').length).toBe(4);
    expect(text()).toContain('暂无店铺，去店铺中心添加授权');
    expect(text()).not.toContain('指标随同步实时更新');
  });

  it('shows the error message and keeps the empty state when a load fails', async () => {
    mount({
      dashboard_summary: () => SUMMARY,
      store_overview: () => ipcError('DATABASE_ERROR', '数据库错误: no such table: settlement'),
    });
    expect(await screen.findByText('数据库错误: no such table: settlement')).toBeTruthy();
    expect(text()).toContain('跨 0 个店铺 · 0 个站点聚合 · 数据待同步');
    expect(screen.getAllByText('$0').length).toBe(3);
    expect(screen.getByText('0.0%')).toBeTruthy();
    expect(text()).toContain('暂无店铺，去店铺中心添加授权');
  });

  it('loads again when the stores change; a slower earlier load never overwrites a later one', async () => {
    let storeCount = 0;
    const gates: (() => void)[] = [];
    mount({
      dashboard_summary: () => {
        const answer = { ...SUMMARY, storeCount };
        // The second load (after the first event) is held back until the third has answered.
        if (storeCount === 1) return new Promise((resolve) => gates.push(() => resolve(answer)));
        return answer;
      },
      store_overview: () => [],
    });
    await waitFor(() => expect(text()).toContain('跨 0 个店铺'));
    storeCount = 1;
    notifyStoresChanged();
    await waitFor(() => expect(gates.length).toBe(1));
    storeCount = 3;
    notifyStoresChanged();
    await waitFor(() => expect(text()).toContain('跨 3 个店铺'));
    gates[0]();
    await new Promise((r) => setTimeout(r, 50));
    expect(text()).toContain('跨 3 个店铺');
    expect(shell!.callsOf('dashboard_summary').length).toBe(3);
    expect(shell!.callsOf('store_overview').length).toBe(3);
  });

  it('gives each sync badge its own state; a failed load reads as never synced', async () => {
    mount({
      dashboard_summary: () => SUMMARY,
      store_overview: () => [],
      get_sync_freshness: ({ jobType }) => {
        if (jobType === 'finances')
          return freshness({ jobType, status: 'success', lastRunAt: '2025-03-01 08:00', windowStart: '2025-02-01', windowEnd: '2025-02-28' });
        if (jobType === 'orders') return freshness({ jobType, status: 'failed', attempts: 3, lastError: 'HTTP 429' });
        return ipcError('DATABASE_ERROR', '数据库错误: x');
      },
    });
    const badge = (job: string) => document.querySelector(`[data-job="${job}"]`)?.textContent ?? '';
    await waitFor(() => expect(badge('finances')).toContain('最后同步 2025-03-01 08:00'));
    expect(badge('finances')).toBe('财务:最后同步 2025-03-01 08:00· 覆盖 2025-02-01 ~ 2025-02-28可用于决策');
    await waitFor(() => expect(badge('orders')).toBe('订单:同步失败 · 已重试 3 次勿用于决策'));
    expect(badge('ads')).toBe('广告:未同步（接入店铺后开始拉取）勿用于决策');
    expect(shell!.callsOf('get_sync_freshness').map((c) => c.args.jobType).sort()).toEqual(['ads', 'finances', 'orders']);
  });
});
