import { Table, Tag, type TableColumnsType } from 'antd';
import { Image } from 'lucide-react';
import type { Product } from '../../api/types';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { DASH, formatGrouped, formatPrice, formatRate } from '../../lib/format';
import { acosColor, healthLook, inventoryColor, profitColor, returnRateColor } from './products';

const orDash = (v: number | null, text: (v: number) => string) => (v === null ? DASH : text(v));

const COLUMNS: TableColumnsType<Product> = [
  {
    title: '商品',
    key: 'product',
    render: (_, p) => (
      <div className="vl-products-cell">
        <div className="vl-products-tile">
          <Image size={18} color="var(--text-muted)" />
        </div>
        <div style={{ minWidth: 0 }}>
          <div className="vl-products-title">{p.title ?? p.sku}</div>
          <div className="vl-small-text">
            {p.asin} · {p.sku}
          </div>
        </div>
      </div>
    ),
  },
  { title: '价格', key: 'price', align: 'right', render: (_, p) => formatPrice(p.price, p.currency) },
  {
    title: '可售',
    dataIndex: 'inventory',
    align: 'right',
    render: (v: number | null) => <span style={{ color: inventoryColor(v) }}>{orDash(v, String)}</span>,
  },
  {
    title: '30天销量',
    dataIndex: 'unitsSold',
    align: 'right',
    render: (v: number | null) => <span style={{ fontWeight: 600 }}>{orDash(v, String)}</span>,
  },
  { title: 'BSR', dataIndex: 'bsr', align: 'right', render: (v: number | null) => orDash(v, (n) => `#${formatGrouped(n)}`) },
  { title: '评分', dataIndex: 'rating', align: 'right', render: (v: number | null) => orDash(v, (n) => `${n}★`) },
  {
    title: '退货率',
    dataIndex: 'returnRate',
    align: 'right',
    render: (v: number | null) => <span style={{ color: returnRateColor(v) }}>{formatRate(v)}</span>,
  },
  {
    title: 'ACOS',
    dataIndex: 'acos',
    align: 'right',
    render: (v: number | null) => <span style={{ color: acosColor(v) }}>{formatRate(v)}</span>,
  },
  {
    title: '单品利润',
    dataIndex: 'unitProfit',
    align: 'right',
    render: (v: number | null) =>
      v === null ? DASH : <span style={{ color: profitColor(v) }}>{formatPrice(v, 'USD')}</span>,
  },
  {
    title: '状态',
    dataIndex: 'listingHealth',
    align: 'center',
    render: (h: string | null) => {
      const look = healthLook(h);
      return <Tag color={look.color}>{look.label}</Tag>;
    },
  },
];

interface Props {
  rows: Product[];
  loading: boolean;
  onOpen: (p: Product) => void;
  onRowMenu: (p: Product, e: RowMenuEvent) => void;
}

export function ProductTable({ rows, loading, onOpen, onRowMenu }: Props) {
  return (
    <Table<Product>
      rowKey="id"
      columns={COLUMNS}
      dataSource={rows}
      loading={loading}
      scroll={{ x: 'max-content' }}
      pagination={{ pageSize: 20, showSizeChanger: false, showTotal: (total) => `共 ${total} 个 SKU` }}
      locale={{ emptyText: '暂无商品，需接入店铺并同步（SP-API，待 T44）' }}
      rowClassName={() => 'vl-products-row'}
      onRow={(p) => ({
        ...rowKeyProps(p, onRowMenu, onOpen),
        // Only the main button drills down; a right click opens the row menu.
        onClick: (e) => e.button === 0 && onOpen(p),
      })}
    />
  );
}
