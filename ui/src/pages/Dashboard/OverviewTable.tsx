import { Table, Tag, type TableColumnsType } from 'antd';
import { formatMoney, formatRate } from '../../lib/format';
import type { StoreOverviewRow } from './api';
import { storeStatusLook } from './status';
import { GroupCell } from '../../components/GroupCell';
import '../../components/page.css';

const COLUMNS: TableColumnsType<StoreOverviewRow> = [
  {
    title: '店铺 / 站点',
    key: 'store',
    render: (_, r) => (
      <div title={r.displayName}>
        <div className="vl-clip" style={{ fontWeight: 500 }}>
          {r.displayName}
        </div>
        <div className="vl-muted vl-small vl-clip">
          {r.countryCode} · {r.marketplaceName}
        </div>
      </div>
    ),
  },
  {
    title: '分组',
    dataIndex: 'groupName',
    width: 120,
    render: (g: string | null) => <GroupCell name={g} />,
  },
  { title: '今日销售', dataIndex: 'settlementTotal', align: 'right', width: 120, render: (v: number) => formatMoney(v) },
  {
    title: '净利润',
    dataIndex: 'netProfit',
    align: 'right',
    width: 120,
    render: (v: number) => <span style={{ color: v < 0 ? 'var(--danger)' : 'var(--success)' }}>{formatMoney(v)}</span>,
  },
  { title: 'ACOS', dataIndex: 'acos', align: 'right', width: 80, render: (v: number) => formatRate(v) },
  {
    title: '健康',
    dataIndex: 'status',
    key: 'health',
    align: 'center',
    width: 70,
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
    width: 90,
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
      tableLayout="fixed"
      locale={{ emptyText: '暂无店铺，去店铺中心添加授权' }}
    />
  );
}
