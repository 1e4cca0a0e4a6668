import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Alert, App, Card, Segmented } from 'antd';
import { Send, TriangleAlert } from 'lucide-react';
import { claimApi, type ReimbursementClaim } from './api';
import { ContextMenu, useContextMenu, type ContextMenuItem } from '../../components/ContextMenu';
import { FigureCards } from '../../components/FigureCards';
import { PageHeader } from '../../components/PageHeader';
import { runSkuMenu, skuMenuItems } from '../../components/skuMenu';
import { ALL_STORES, StoreFilter, storeIdArg, usePageStores } from '../../components/StoreFilter';
import { errorMessage } from '../../lib/command';
import { formatAmount } from '../../lib/format';
import { ClaimTable, FILE_CONFIRM } from './ClaimTable';
import { QUICK_FILTERS, canFile, claimFigures, quickFiltered, type QuickFilter } from './claims';
import '../../components/page.css';

function menuItems(c: ReimbursementClaim): ContextMenuItem[] {
  const items: ContextMenuItem[] = [];
  if (canFile(c)) items.push({ key: 'file', label: '提交索赔', icon: <Send size={14} /> }, { type: 'divider' });
  items.push(...skuMenuItems(c));
  // No trailing divider when nothing follows it.
  return items.length === 2 && items[1] && 'type' in items[1] ? items.slice(0, 1) : items;
}

export default function ReimbursementPage() {
  const { message, modal } = App.useApp();
  const stores = usePageStores();
  const [storeFilter, setStoreFilter] = useState(ALL_STORES);
  const [claims, setClaims] = useState<ReimbursementClaim[]>([]);
  const [loading, setLoading] = useState(false);
  const [filter, setFilter] = useState<QuickFilter>('全部');
  const menu = useContextMenu<ReimbursementClaim>();
  const latest = useRef(0);

  const load = useCallback(() => {
    const request = ++latest.current;
    setLoading(true);
    claimApi
      .list(storeIdArg(storeFilter))
      .then((list) => request === latest.current && setClaims(list))
      .catch((err) => request === latest.current && void message.error(errorMessage(err)))
      .finally(() => request === latest.current && setLoading(false));
  }, [storeFilter, message]);

  useEffect(() => {
    load();
    return () => {
      latest.current++;
    };
  }, [load]);

  const fileClaim = useCallback(
    (c: ReimbursementClaim) =>
      claimApi.file(c.id).then(
        () => {
          void message.success('已提交索赔');
          load();
        },
        (err) => void message.error(errorMessage(err)),
      ),
    [load, message],
  );

  const onMenu = (key: string, c: ReimbursementClaim) => {
    if (key !== 'file') {
      runSkuMenu(key, c, stores);
      return;
    }
    void modal.confirm({
      title: FILE_CONFIRM.title,
      content: FILE_CONFIRM.text,
      okText: FILE_CONFIRM.ok,
      cancelText: FILE_CONFIRM.cancel,
      onOk: () => fileClaim(c),
    });
  };

  const figures = useMemo(() => claimFigures(claims), [claims]);
  const rows = useMemo(() => quickFiltered(claims, filter), [claims, filter]);

  return (
    <div className="vl-page">
      <PageHeader
        title="FBA 赔付 / 索赔"
        subtitle="自动发现丢失/损坏/费用差异，生成索赔证据并追踪状态——抢回亚马逊欠你的钱"
        actions={<StoreFilter stores={stores} value={storeFilter} onChange={setStoreFilter} />}
      />

      <Alert
        type="warning"
        showIcon
        icon={<TriangleAlert size={18} />}
        title={
          <span className="vl-banner-text">
            规则提醒：2025-03 起亚马逊按<b>制造成本价</b>赔付（非售价），多数索赔窗口收紧至 <b>~60 天</b>
            。请及时提交、并维护准确成本。
          </span>
        }
      />

      <FigureCards
        figures={[
          { label: '待索赔金额', value: formatAmount(figures.pendingAmount), color: 'var(--warning)' },
          { label: '已追回', value: formatAmount(figures.recovered), color: 'var(--success)' },
          { label: '进行中', value: String(figures.inProgress) },
          {
            label: '窗口将关（7天内）',
            value: String(figures.closing),
            color: figures.closing > 0 ? 'var(--danger)' : undefined,
          },
        ]}
      />

      <Card
        size="small"
        title="差异 / 索赔工单"
        extra={
          <Segmented<QuickFilter>
            size="small"
            options={[...QUICK_FILTERS]}
            value={filter}
            onChange={(value) => setFilter(value)}
          />
        }
        styles={{ body: { padding: 0 } }}
      >
        <ClaimTable
          rows={rows}
          loading={loading}
          onFile={fileClaim}
          onView={() => void message.info('索赔详情页后续开放')}
          onContextMenu={menu.openAt}
        />
      </Card>

      <ContextMenu state={menu.state} onClose={menu.close} buildItems={menuItems} onSelect={onMenu} />
    </div>
  );
}
