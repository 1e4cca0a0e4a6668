import { Table, Tag, type TableColumnsType } from 'antd';
import type { ReturnStats } from './api';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { SkuCell } from '../../components/SkuCell';
import { formatAmount, formatRate } from '../../lib/format';
import { rateColor } from './returns';

const COLUMNS: TableColumnsType<ReturnStats> = [
  { title: 'SKU / ASIN', key: 'sku', render: (_, s) => <SkuCell sku={s.sku} asin={s.asin} /> },
  { title: '退货数', dataIndex: 'totalQuantity', align: 'right' },
  {
    title: '退货率',
    key: 'returnRate',
    align: 'right',
    render: (_, s) =>
      s.returnRate === null ? (
        formatRate(null)
      ) : (
        <span style={{ fontWeight: 600, color: rateColor(s) }}>{formatRate(s.returnRate)}</span>
      ),
  },
  {
    title: '可售/不可售',
    key: 'split',
    align: 'right',
    render: (_, s) => (
      <span className="vl-small">
        <span style={{ color: 'var(--success)' }}>{s.sellable}</span>
        {' / '}
        <span style={{ color: 'var(--warning)' }}>{s.unsellable}</span>
      </span>
    ),
  },
  {
    title: '退款损失',
    dataIndex: 'refundLoss',
    align: 'right',
    render: (v: number, s) => <span style={{ color: s.isAbnormal ? 'var(--danger)' : undefined }}>{formatAmount(v)}</span>,
  },
  {
    title: '状态',
    dataIndex: 'isAbnormal',
    align: 'center',
    render: (abnormal: boolean) => (abnormal ? <Tag color="error">异常</Tag> : <Tag color="success">正常</Tag>),
  },
];

interface Props {
  rows: ReturnStats[];
  loading: boolean;
  onContextMenu: (row: ReturnStats, event: RowMenuEvent) => void;
}

export function StatsTable({ rows, loading, onContextMenu }: Props) {
  return (
    <Table<ReturnStats>
      rowKey="sku"
      size="middle"
      columns={COLUMNS}
      dataSource={rows}
      loading={loading}
      pagination={{ pageSize: 10, showSizeChanger: false, showTotal: (n) => `共 ${n} 个 SKU` }}
      rowClassName={(s) => (s.isAbnormal ? 'vl-loss-row' : '')}
      onRow={(s) => rowKeyProps(s, onContextMenu)}
      locale={{ emptyText: '暂无退货数据，需接入退货报表同步（待 T44）' }}
      scroll={{ x: 'max-content' }}
    />
  );
}
