import { useEffect, useState } from 'react';
import { App, Button, Card, Empty } from 'antd';
import { ArrowUpRight, Bell, DollarSign, Percent, RefreshCw, Target, Wallet } from 'lucide-react';
import { errorMessage } from '../../lib/command';
import { onStoresChanged } from '../../lib/events';
import { formatMoney, formatRate } from '../../lib/format';
import { dashboardApi, type DashboardSummary, type StoreOverviewRow } from './api';
import { OverviewTable } from './OverviewTable';
import { StatCard } from './StatCard';
import { SyncBadge } from './SyncBadge';
import './dashboard.css';

const SYNC_JOBS = [
  { jobType: 'finances', label: '财务' },
  { jobType: 'orders', label: '订单' },
  { jobType: 'ads', label: '广告' },
] as const;

/** Cross-store picture over all live stores; it ignores the header's selection. */
export default function DashboardPage() {
  const { message } = App.useApp();
  const [summary, setSummary] = useState<DashboardSummary>();
  const [rows, setRows] = useState<StoreOverviewRow[]>([]);
  const [loading, setLoading] = useState(false);

  // Loads on entry and again whenever the set of stores changes (demo data,
  // a new store), so the page never shows a stale count; only the latest
  // load may write.
  useEffect(() => {
    let latest = 0;
    const load = () => {
      const mine = ++latest;
      setLoading(true);
      Promise.all([dashboardApi.summary(), dashboardApi.storeOverview()])
        .then(([s, r]) => {
          if (mine !== latest) return;
          setSummary(s);
          setRows(r);
        })
        .catch((err) => mine === latest && void message.error(errorMessage(err)))
        .finally(() => mine === latest && setLoading(false));
    };
    load();
    const off = onStoresChanged(load);
    return () => {
      off();
      latest = -1;
    };
  }, [message]);

  const pending = summary?.dataPending ?? true;

  return (
    <div className="vl-dashboard">
      <div className="vl-dash-header">
        <div>
          <h2 className="vl-dash-title">多店聚合驾驶舱</h2>
          <div className="vl-muted vl-dash-subtitle">
            跨 {summary?.storeCount ?? 0} 个店铺 · {summary?.marketplaceCount ?? 0} 个站点聚合
            {pending && ' · 数据待同步'}
          </div>
        </div>
        <Button
          type="primary"
          icon={<RefreshCw size={14} />}
          onClick={() => void message.info('数据同步将在接入 SP-API 后开放（T44）')}
        >
          同步数据
        </Button>
        <div className="vl-sync-row">
          {SYNC_JOBS.map((j) => (
            <SyncBadge key={j.jobType} jobType={j.jobType} label={j.label} />
          ))}
        </div>
      </div>

      <div className="vl-dash-cards">
        <StatCard
            label="总销售额 GMV"
            value={formatMoney(summary?.gmv ?? 0)}
            icon={<DollarSign size={18} color="var(--accent)" />}
            pending={pending}
          />
          <StatCard
            label="净利润（扣全部费用）"
            value={formatMoney(summary?.netProfit ?? 0)}
            icon={<Wallet size={18} color="var(--success)" />}
            pending={pending}
          />
          <StatCard
            label="广告花费"
            value={formatMoney(summary?.adSpend ?? 0)}
            icon={<Target size={18} color="var(--warning)" />}
            pending={pending}
          />
          <StatCard
            label="平均 ACOS"
            value={formatRate(summary?.avgAcos ?? 0)}
            icon={<Percent size={18} color="var(--accent)" />}
            pending={pending}
          />
      </div>

      <div className="vl-dash-panels">
        <div className="vl-dash-trend">
          <Card title="销售 / 利润趋势（近 14 天）" size="small">
            <div className="vl-dash-empty">
              <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无趋势数据（待同步 · T44）" />
            </div>
          </Card>
        </div>
        <div>
          <Card
            title={
              <span>
                <Bell size={14} style={{ verticalAlign: -2 }} /> 告警中心
              </span>
            }
            size="small"
          >
            <div className="vl-dash-empty">
              <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无告警" />
            </div>
          </Card>
        </div>
      </div>

      <Card title="店铺概览" size="small" styles={{ body: { padding: 0 } }}>
        <OverviewTable rows={rows} loading={loading} />
        {!pending && (
          <div className="vl-dash-footer">
            <ArrowUpRight size={12} /> 指标随同步实时更新
          </div>
        )}
      </Card>
    </div>
  );
}
