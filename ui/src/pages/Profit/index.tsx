import { useEffect, useMemo, useState } from 'react';
import { App, Button, Card, Checkbox, Input, Select, Table, Tooltip, type TableColumnsType } from 'antd';
import { Copy, Download, Info, Wallet } from 'lucide-react';
import { ContextMenu, copyText, rowKeyProps, useContextMenu, type ContextMenuItem } from '../../components/ContextMenu';
import { FigureCards } from '../../components/FigureCards';
import { PermissionGate } from '../../components/PermissionGate';
import { ALL_STORES, StoreFilter, usePageStores } from '../../components/StoreFilter';
import { errorMessage } from '../../lib/command';
import { formatMoney, formatRate } from '../../lib/format';
import { profitApi, type FormulaVersion } from './api';
import { profitTotals, visibleProfitRows, type ProfitRow, type ProfitSort } from './profit';
import './profit.css';

const ICON = { size: 14 };

const SORT_OPTIONS: { value: ProfitSort; label: string }[] = [
  { value: 'profitDesc', label: '利润排序：高→低' },
  { value: 'profitAsc', label: '利润排序：低→高' },
  { value: 'marginDesc', label: '利润率排序' },
];

const danger = (negative: boolean) => (negative ? 'var(--danger)' : undefined);

const COLUMNS: TableColumnsType<ProfitRow> = [
  {
    title: 'SKU / ASIN',
    key: 'sku',
    render: (_, r) => (
      <div>
        <div style={{ fontWeight: 500 }}>{r.sku}</div>
        <div className="vl-profit-small">
          {r.asin}
          {r.title ? ` · ${r.title}` : ''}
        </div>
      </div>
    ),
  },
  { title: '店铺', dataIndex: 'storeName' },
  { title: '销量', dataIndex: 'units', align: 'right' },
  { title: '营收', dataIndex: 'revenue', align: 'right', render: (v: number) => formatMoney(v) },
  {
    title: 'FBA+佣金',
    dataIndex: 'feeAndCommission',
    align: 'right',
    render: (v: number) => <span style={{ color: 'var(--text-secondary)' }}>{formatMoney(v)}</span>,
  },
  {
    title: '广告',
    dataIndex: 'adSpend',
    align: 'right',
    render: (v: number) => <span style={{ color: 'var(--text-secondary)' }}>{formatMoney(v)}</span>,
  },
  {
    title: '净利润',
    dataIndex: 'netProfit',
    align: 'right',
    render: (v: number) => (
      <span style={{ fontWeight: 600, color: v < 0 ? 'var(--danger)' : 'var(--success)' }}>{formatMoney(v)}</span>
    ),
  },
  {
    title: '利润率',
    dataIndex: 'profitMargin',
    align: 'right',
    render: (v: number) => <span style={{ color: danger(v < 0) }}>{formatRate(v)}</span>,
  },
];

function rowMenu(r: ProfitRow): ContextMenuItem[] {
  return [
    { key: 'copySku', label: '复制 SKU', icon: <Copy {...ICON} /> },
    ...(r.asin ? [{ key: 'copyAsin', label: '复制 ASIN', icon: <Copy {...ICON} /> }] : []),
    ...(r.title ? [{ key: 'copyTitle', label: '复制标题', icon: <Copy {...ICON} /> }] : []),
  ];
}

/** Per-SKU profit laid out over the active formula; no command fills its rows yet. */
export default function ProfitPage() {
  const { message } = App.useApp();
  const stores = usePageStores();
  // Nothing reads it until the rows have a source.
  const [storeFilter, setStoreFilter] = useState(ALL_STORES);
  const [formula, setFormula] = useState<FormulaVersion>();
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<ProfitSort>('profitDesc');
  const [lossOnly, setLossOnly] = useState(false);
  const [rows] = useState<ProfitRow[]>([]);
  const menu = useContextMenu<ProfitRow>();

  useEffect(() => {
    let alive = true;
    profitApi.getActiveFormula().then(
      (f) => alive && setFormula(f),
      (err) => alive && void message.error(errorMessage(err)),
    );
    return () => {
      alive = false;
    };
  }, [message]);

  const visible = useMemo(() => visibleProfitRows(rows, search, lossOnly, sort), [rows, search, lossOnly, sort]);
  const totals = useMemo(() => profitTotals(rows), [rows]);

  const onMenu = (key: string, r: ProfitRow) => {
    if (key === 'copySku') void copyText(r.sku, 'SKU');
    else if (key === 'copyAsin') void copyText(r.asin ?? '', 'ASIN');
    else if (key === 'copyTitle') void copyText(r.title ?? '', '标题');
  };

  return (
    <div className="vl-profit">
      <div className="vl-profit-header">
        <div>
          <h2 className="vl-profit-title">
            <Wallet size={20} color="var(--accent)" />
            利润真相
          </h2>
          <div className="vl-profit-subtitle">单 SKU 真实利润 = 售价 − FBA 配送费 − 平台佣金 − 广告 − 退货 − 仓储 − 优惠券</div>
        </div>
        <div className="vl-profit-actions">
          <StoreFilter stores={stores} value={storeFilter} onChange={setStoreFilter} />
          <PermissionGate perm="exportData" mode="disable" deniedTip="当前角色无导出权限">
            <Button icon={<Download size={14} />} onClick={() => void message.info('导出将在导出中心接入后开放（T43）')}>
              导出
            </Button>
          </PermissionGate>
        </div>
      </div>

      {formula && (
        <div className="vl-profit-formula">
          <Info size={14} />
          <span>
            当前利润口径：<span className="vl-profit-formula-name">{formula.name}</span>（v{formula.version}）
          </span>
          <Tooltip title={formula.definition} trigger={['hover', 'focus']}>
            <span className="vl-profit-formula-link" tabIndex={0}>
              查看公式
            </span>
          </Tooltip>
        </div>
      )}

      <FigureCards
        figures={[
          { label: '总营收（折算 USD）', value: formatMoney(totals.revenue) },
          { label: '净利润', value: formatMoney(totals.netProfit), color: totals.netProfit >= 0 ? 'var(--success)' : 'var(--danger)' },
          { label: '综合利润率', value: formatRate(totals.margin) },
          { label: '亏损 SKU', value: String(totals.lossSkus), color: danger(totals.lossSkus > 0) },
        ]}
      />

      <Card
        size="small"
        styles={{ body: { padding: 0 } }}
        title={
          <div className="vl-profit-toolbar">
            <Input
              allowClear
              style={{ width: 240 }}
              placeholder="搜索 SKU / ASIN / 标题"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
            <Select style={{ minWidth: 150 }} value={sort} onChange={setSort} options={SORT_OPTIONS} />
            <Checkbox checked={lossOnly} onChange={(e) => setLossOnly(e.target.checked)}>
              只看亏损
            </Checkbox>
          </div>
        }
      >
        <Table<ProfitRow>
          rowKey="sku"
          columns={COLUMNS}
          dataSource={visible}
          loading={false}
          scroll={{ x: 'max-content' }}
          pagination={{ pageSize: 20, showSizeChanger: false, showTotal: (total) => `共 ${total} 个 SKU` }}
          rowClassName={(r) => (r.netProfit < 0 ? 'vl-loss-row' : '')}
          locale={{ emptyText: '暂无利润数据，需先接入店铺并同步结算/订单（SP-API，待 T44）' }}
          onRow={(r) => rowKeyProps(r, menu.openAt)}
        />
      </Card>

      <ContextMenu state={menu.state} onClose={menu.close} buildItems={rowMenu} onSelect={onMenu} />
    </div>
  );
}
