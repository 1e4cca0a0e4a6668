import { Table, Tag, type TableColumnsType } from 'antd';
import { DASH, formatMoney, formatRate } from '../../lib/format';
import type { StoreOverviewRow } from './api';
import { storeStatusLook } from './status';

const COLUMNS: TableColumnsType<StoreOverviewRow> = [
  {
    title: '店铺 / 站点',
    key: 'store',
    render: (_, r) => (
      <div>
        <div style={{ fontWeight: 500 }}>{r.displayName}</div>
        <div className="vl-muted vl-small">
          {r.countryCode} · {r.marketplaceName}
        </div>
      </div>
    ),
  },
  {
    title: '分组',
    dataIndex: 'groupName',
    render: (g: string | null) => (g === null ? <span style={{ color: 'var(--text-muted)' }}>{DASH}</span> : <Tag>{g}</Tag>),
  },
  { title: '今日销售', dataIndex: 'settlementTotal', align: 'right', render: (v: number) => formatMoney(v) },
  {
    title: '净利润',
    dataIndex: 'netProfit',
    align: 'right',
    render: (v: number) => <span style={{ color: v < 0 ? 'var(--danger)' : 'var(--success)' }}>{formatMoney(v)}</span>,
  },
  { title: 'ACOS', dataIndex: 'acos', align: 'right', render: (v: number) => formatRate(v) },
  {
    title: '健康',
    dataIndex: 'status',
    key: 'health',
    align: 'center',
    render: (s: string) => {
      const look = storeStatusLook(s);
      return <span style={{ color: look.healthColor }}>{look.health}</span>;
    },
  },
  {
    title: '状态',
    dataIndex: 'status',
    key: 'status',
    align: 'center',
    render: (s: string) => {
      const look = storeStatusLook(s);
      return <Tag color={look.tagColor}>{look.tag}</Tag>;
    },
  },
];

interface Props {
  rows: StoreOverviewRow[];
  loading: boolean;
}

export function OverviewTable({ rows, loading }: Props) {
  return (
    <Table<StoreOverviewRow>
      rowKey="storeId"
      columns={COLUMNS}
      dataSource={rows}
      loading={loading}
      pagination={false}
      locale={{ emptyText: '暂无店铺，去店铺中心添加授权' }}
    />
  );
}
