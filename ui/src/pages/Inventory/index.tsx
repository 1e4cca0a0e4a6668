import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { App, Button, Card, Checkbox, Input, Tooltip } from 'antd';
import { Download } from 'lucide-react';
import { inventoryApi, type ReplenishmentPlan } from './api';
import { ContextMenu, useContextMenu } from '../../components/ContextMenu';
import { FigureCards } from '../../components/FigureCards';
import { PageHeader } from '../../components/PageHeader';
import { runSkuMenu, skuMenuItems } from '../../components/skuMenu';
import { ALL_STORES, StoreFilter, storeIdArg, usePageStores } from '../../components/StoreFilter';
import { errorMessage } from '../../lib/command';
import { formatGrouped } from '../../lib/format';
import {
  PURCHASE_COLUMNS,
  exportTable,
  inventoryFigures,
  needsReplenishment,
  purchaseListFileName,
  visibleRows,
} from './inventory';
import { PlanTable } from './PlanTable';
import '../../components/page.css';

const FORMULA = '建议采购量 = 日均销量 × (备货周期 + 安全库存) − 可售 − 在途';

export default function InventoryPage() {
  const { message } = App.useApp();
  const stores = usePageStores();
  const [storeFilter, setStoreFilter] = useState(ALL_STORES);
  const [plans, setPlans] = useState<ReplenishmentPlan[]>([]);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState('');
  const [onlyNeeded, setOnlyNeeded] = useState(false);
  const menu = useContextMenu<ReplenishmentPlan>();
  const latest = useRef(0);

  useEffect(() => {
    // Only the answer to the latest request may replace the rows.
    const request = ++latest.current;
    setLoading(true);
    inventoryApi
      .plans(storeIdArg(storeFilter))
      .then((list) => request === latest.current && setPlans(list))
      .catch((err) => request === latest.current && void message.error(errorMessage(err)))
      .finally(() => request === latest.current && setLoading(false));
    return () => {
      latest.current++;
    };
  }, [storeFilter, message]);

  const figures = useMemo(() => inventoryFigures(plans), [plans]);
  const rows = useMemo(() => visibleRows(plans, search, onlyNeeded), [plans, search, onlyNeeded]);

  const exportPurchaseList = useCallback(() => {
    const items = plans.filter(needsReplenishment);
    if (items.length === 0) {
      void message.info('当前无需补货的 SKU');
      return;
    }
    exportTable(purchaseListFileName(new Date()), PURCHASE_COLUMNS, items)
      .then((path) => void message.success(`已导出采购单：${path}`))
      .catch((err) => void message.error(errorMessage(err)));
  }, [plans, message]);

  return (
    <div className="vl-page">
      <PageHeader
        title="库存补货"
        subtitle="需求预测 + 备货周期 + 在途 + 安全库存 → 智能建议采购量，避免断货/积压"
        actions={
          <>
            <StoreFilter stores={stores} value={storeFilter} onChange={setStoreFilter} />
            <Button icon={<Download size={16} />} onClick={exportPurchaseList}>
              导出采购单
            </Button>
          </>
        }
      />

      <FigureCards
        figures={[
          { label: '断货风险 SKU', value: String(figures.highRisk), color: figures.highRisk > 0 ? 'var(--danger)' : undefined },
          {
            label: '7 天内需补货',
            value: String(figures.dueWithin7Days),
            color: figures.dueWithin7Days > 0 ? 'var(--warning)' : undefined,
          },
          { label: '在途库存', value: formatGrouped(figures.inbound) },
          { label: '需补货 SKU', value: String(figures.needed) },
        ]}
      />

      <Card
        size="small"
        styles={{ body: { padding: 0 }, title: { overflow: 'visible', whiteSpace: 'normal' } }}
        title={
          <div className="vl-card-toolbar">
            <Input
              allowClear
              placeholder="搜索 SKU / ASIN"
              style={{ width: 220 }}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
            <Checkbox checked={onlyNeeded} onChange={(e) => setOnlyNeeded(e.target.checked)}>
              只看需补货
            </Checkbox>
            <Tooltip title={FORMULA} trigger={['hover', 'focus']}>
              <span className="vl-formula-hint" tabIndex={0}>
                补货公式
              </span>
            </Tooltip>
          </div>
        }
      >
        <PlanTable rows={rows} loading={loading} onContextMenu={menu.openAt} />
      </Card>

      <ContextMenu
        state={menu.state}
        onClose={menu.close}
        buildItems={(p) => skuMenuItems(p)}
        onSelect={(key, p) => runSkuMenu(key, p, stores)}
      />
    </div>
  );
}
