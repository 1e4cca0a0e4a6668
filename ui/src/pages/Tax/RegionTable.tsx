import { Table, Tag, type TableColumnsType } from 'antd';
import type { TaxBasis, TaxRegionView } from './api';
import { formatTaxAmount, rateText, salesHeader } from './tax';

function columns(basis: TaxBasis): TableColumnsType<TaxRegionView> {
  return [
    { title: '国家 / 税区', dataIndex: 'countryCode', render: (c: string) => <span style={{ fontWeight: 500 }}>{c}</span> },
    { title: '税种', dataIndex: 'taxType' },
    { title: '税率', dataIndex: 'taxRate', align: 'right', render: (r: number) => rateText(r) },
    { title: salesHeader(basis), dataIndex: 'sales', align: 'right', render: (v: number, r) => formatTaxAmount(v, r.currency) },
    { title: 'VAT 额', dataIndex: 'vatAmount', align: 'right', render: (v: number, r) => formatTaxAmount(v, r.currency) },
    {
      title: '代扣',
      dataIndex: 'facilitated',
      align: 'center',
      render: (f: boolean) => (f ? <Tag color="success">平台代扣</Tag> : <Tag>否</Tag>),
    },
    {
      title: '申报',
      key: 'declare',
      align: 'center',
      render: (_, r) =>
        r.facilitated ? <span style={{ color: 'var(--text-muted)' }}>免</span> : <Tag color="warning">需申报</Tag>,
    },
  ];
}

interface Props {
  rows: TaxRegionView[];
  basis: TaxBasis;
  loading: boolean;
}

export function RegionTable({ rows, basis, loading }: Props) {
  return (
    <Table<TaxRegionView>
      rowKey="id"
      size="middle"
      columns={columns(basis)}
      dataSource={rows}
      loading={loading}
      pagination={false}
      rowClassName={(r) => (r.facilitated ? '' : 'vl-loss-row')}
      locale={{ emptyText: '暂无税务数据，需接入 VAT/税务报表同步（待 T44）' }}
      scroll={{ x: 'max-content' }}
    />
  );
}
