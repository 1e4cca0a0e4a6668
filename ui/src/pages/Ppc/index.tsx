import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Alert, App, Button, Card, Segmented, Table, Tag } from 'antd';
import type { TableColumnsType } from 'antd';
import { Copy, Search, Sparkles } from 'lucide-react';
import { ContextMenu, copyText, rowKeyProps, useContextMenu, type ContextMenuItem } from '../../components/ContextMenu';
import { FigureCards } from '../../components/FigureCards';
import { PageHeader } from '../../components/PageHeader';
import { ALL_STORES, StoreFilter, storeIdArg, usePageStores } from '../../components/StoreFilter';
import { searchUrl, storeCountryCode } from '../../lib/amazon';
import { errorMessage } from '../../lib/command';
import { DASH, formatAmount, formatGrouped, formatRate } from '../../lib/format';
import { openUrl } from '../../lib/opener';
import { ppcApi, type AdSearchTerm, type AdSuggestion } from './api';
import {
  ACOS_TARGET,
  acosCell,
  countKind,
  PPC_VIEWS,
  suggestionIndex,
  suggestionTag,
  totals,
  visibleRows,
  type PpcView,
} from './ppc';
import './ppc.css';

/** Search terms of one store or all stores with the bid suggestions against the ACOS target. */
export default function PpcPage() {
  const { message } = App.useApp();
  const stores = usePageStores();
  const [storeFilter, setStoreFilter] = useState<string>(ALL_STORES);
  const [terms, setTerms] = useState<AdSearchTerm[]>([]);
  const [suggestions, setSuggestions] = useState<AdSuggestion[]>([]);
  const [loading, setLoading] = useState(false);
  const [view, setView] = useState<PpcView>('全部');
  const menu = useContextMenu<AdSearchTerm>();
  const latest = useRef(0);

  useEffect(() => {
    const storeId = storeIdArg(storeFilter);
    // Only the answer to the latest filter may replace the lists.
    const seq = ++latest.current;
    setLoading(true);
    Promise.all([ppcApi.listSearchTerms(storeId), ppcApi.suggestions(ACOS_TARGET, storeId)])
      .then(([t, s]) => {
        if (seq !== latest.current) return;
        setTerms(t);
        setSuggestions(s);
      })
      .catch((err) => {
        if (seq === latest.current) void message.error(errorMessage(err));
      })
      .finally(() => {
        if (seq === latest.current) setLoading(false);
      });
  }, [storeFilter, message]);

  const index = useMemo(() => suggestionIndex(suggestions), [suggestions]);
  const sum = useMemo(() => totals(terms), [terms]);
  const rows = useMemo(() => visibleRows(terms, index, view), [terms, index, view]);
  const harvest = countKind(suggestions, 'harvest');
  const negate = countKind(suggestions, 'negate');

  const columns: TableColumnsType<AdSearchTerm> = [
    {
      title: '搜索词',
      dataIndex: 'searchTerm',
      render: (v: string) => <span className="vl-ppc-term">{v}</span>,
    },
    {
      title: '广告活动',
      dataIndex: 'campaign',
      render: (v: string | null) => <span className="vl-ppc-muted">{v ?? DASH}</span>,
    },
    { title: '曝光', dataIndex: 'impressions', align: 'right', render: (v: number) => formatGrouped(v) },
    { title: '点击', dataIndex: 'clicks', align: 'right' },
    { title: '花费', dataIndex: 'spend', align: 'right', render: (v: number) => formatAmount(v) },
    { title: '订单', dataIndex: 'orders', align: 'right' },
    {
      title: 'ACOS',
      key: 'acos',
      align: 'right',
      render: (_: unknown, row) => {
        const cell = acosCell(row);
        return <span style={cell.color ? { color: cell.color } : undefined}>{cell.text}</span>;
      },
    },
    {
      title: '建议',
      key: 'suggestion',
      align: 'center',
      render: (_: unknown, row) => {
        const s = index.get(row.searchTerm);
        if (!s) return <span style={{ color: 'var(--text-muted)' }}>{DASH}</span>;
        const tag = suggestionTag(s.kind);
        return <Tag color={tag.color}>{tag.label}</Tag>;
      },
    },
  ];

  const buildItems = useCallback((row: AdSearchTerm): ContextMenuItem[] => {
    const items: ContextMenuItem[] = [{ key: 'copyTerm', label: '复制搜索词', icon: <Copy size={14} /> }];
    if (row.campaign) items.push({ key: 'copyCampaign', label: '复制广告活动', icon: <Copy size={14} /> });
    items.push({ type: 'divider' }, { key: 'searchAmazon', label: '在亚马逊搜索该词', icon: <Search size={14} /> });
    return items;
  }, []);

  const onSelect = (key: string, row: AdSearchTerm) => {
    if (key === 'copyTerm') void copyText(row.searchTerm, '搜索词');
    else if (key === 'copyCampaign' && row.campaign) void copyText(row.campaign, '广告活动');
    else if (key === 'searchAmazon') {
      openUrl(searchUrl(row.searchTerm, storeCountryCode(stores, row.storeId))).catch(
        () => void message.warning('无法打开链接'),
      );
    }
  };

  return (
    <div className="vl-page vl-ppc">
      <PageHeader
        title="PPC 广告驾驶舱"
        subtitle="跨店广告管理 · 自动收割出单搜索词、清理无效词、按 ACOS 目标调价"
        actions={<StoreFilter stores={stores} value={storeFilter} onChange={setStoreFilter} minWidth={180} />}
      />

      <FigureCards
        figures={[
          { label: '广告花费', value: formatAmount(sum.spend) },
          { label: '广告销售额', value: formatAmount(sum.sales) },
          { label: '平均 ACOS', value: formatRate(sum.acos) },
          { label: '建议数', value: String(suggestions.length) },
        ]}
      />

      <Alert
        className="vl-ppc-alert"
        type="info"
        showIcon
        icon={<Sparkles size={16} />}
        title={
          <span>
            <b>AI 优化建议</b>
            {'：发现 '}
            <b style={{ color: 'var(--success)' }}>{harvest} 个</b>
            {'出单词可收割为精准、'}
            <b style={{ color: 'var(--danger)' }}>{negate} 个</b>
            {'高花费零转化词建议否定。 写操作将生成变更计划，经审批后执行（可回滚）。'}
          </span>
        }
        action={
          <Button
            size="small"
            type="primary"
            disabled={suggestions.length === 0}
            onClick={() => void message.info('将为选中建议生成变更计划，走审批范式（T36 后续接线）')}
          >
            生成变更计划
          </Button>
        }
      />

      <Card
        className="vl-ppc-table-card"
        title="搜索词表现"
        size="small"
        extra={<Segmented size="small" options={PPC_VIEWS} value={view} onChange={(v) => setView(v as PpcView)} />}
        styles={{ body: { padding: 0 } }}
      >
        <Table<AdSearchTerm>
          rowKey="id"
          size="middle"
          columns={columns}
          dataSource={rows}
          loading={loading}
          pagination={{ pageSize: 20, showSizeChanger: false, showTotal: (total) => `共 ${total} 个搜索词` }}
          locale={{ emptyText: '暂无搜索词数据，需接入 Amazon Ads API 同步（待 T44）' }}
          onRow={(row) => rowKeyProps(row, menu.openAt)}
          scroll={{ x: 'max-content' }}
        />
      </Card>
      <ContextMenu state={menu.state} onClose={menu.close} buildItems={buildItems} onSelect={onSelect} />
    </div>
  );
}
