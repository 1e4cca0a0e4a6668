import { Table, Tag, type TableColumnsType } from 'antd';
import type { ReplenishmentPlan } from './api';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { SkuCell } from '../../components/SkuCell';
import { DASH, formatDays, formatFixed } from '../../lib/format';
import { riskLook } from './inventory';

const COLUMNS: TableColumnsType<ReplenishmentPlan> = [
  { title: 'SKU / ASIN', key: 'sku', render: (_, p) => <SkuCell sku={p.sku} asin={p.asin} missingAsin={DASH} /> },
  { title: '可售', dataIndex: 'available', align: 'right' },
  { title: '日均销量', dataIndex: 'dailySales', align: 'right', render: (v: number) => formatFixed(v, 1) },
  {
    title: '可售天数',
    key: 'daysOfCover',
    align: 'right',
    render: (_, p) =>
      p.daysOfCover === null ? (
        DASH
      ) : (
        <span style={{ fontWeight: 600, color: riskLook(p.stockoutRisk).color }}>{formatDays(p.daysOfCover)}</span>
      ),
  },
  { title: '在途', dataIndex: 'inbound', align: 'right' },
  { title: '备货周期', dataIndex: 'leadTimeDays', align: 'right', render: (v: number) => `${v} 天` },
  {
    title: '建议补货',
    dataIndex: 'suggestedQty',
    align: 'right',
    render: (v: number) =>
      v > 0 ? (
        <span style={{ fontWeight: 600, color: 'var(--accent)' }}>{v}</span>
      ) : (
        <span style={{ color: 'var(--text-muted)' }}>{DASH}</span>
      ),
  },
  {
    title: '风险',
    dataIndex: 'stockoutRisk',
    align: 'center',
    render: (risk: string) => {
      const look = riskLook(risk);
      return <Tag color={look.tagColor}>{look.tag}</Tag>;
    },
  },
];

interface Props {
  rows: ReplenishmentPlan[];
  loading: boolean;
  onContextMenu: (row: ReplenishmentPlan, event: RowMenuEvent) => void;
}

export function PlanTable({ rows, loading, onContextMenu }: Props) {
  return (
    <Table<ReplenishmentPlan>
      rowKey="id"
      size="middle"
      columns={COLUMNS}
      dataSource={rows}
      loading={loading}
      pagination={{ pageSize: 20, showSizeChanger: false, showTotal: (n) => `共 ${n} 个 SKU` }}
      rowClassName={(p) => (p.stockoutRisk === 'high' ? 'vl-loss-row' : '')}
      onRow={(p) => rowKeyProps(p, onContextMenu)}
      locale={{ emptyText: '暂无库存数据，需接入 FBA 库存同步（待 T44）' }}
      scroll={{ x: 'max-content' }}
    />
  );
}
