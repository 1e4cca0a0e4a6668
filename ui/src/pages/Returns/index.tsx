import { useEffect, useMemo, useRef, useState } from 'react';
import { App, Card, Col, Row } from 'antd';
import { returnsApi, type ReturnRecord, type ReturnStats } from './api';
import { ContextMenu, useContextMenu } from '../../components/ContextMenu';
import { FigureCards } from '../../components/FigureCards';
import { PageHeader } from '../../components/PageHeader';
import { runSkuMenu, skuMenuItems } from '../../components/skuMenu';
import { ALL_STORES, StoreFilter, storeIdArg, usePageStores } from '../../components/StoreFilter';
import { errorMessage } from '../../lib/command';
import { DASH, formatAmount, formatRate } from '../../lib/format';
import { ReasonTop } from './ReasonTop';
import { reasonTop, returnFigures } from './returns';
import { StatsTable } from './StatsTable';
import '../../components/page.css';
import './returns.css';

const share = (value: number | null) => (value === null ? DASH : `${value}%`);
// The table has no storefront link, so the row's store is not needed.
const menuRow = (s: ReturnStats) => ({ storeId: '', sku: s.sku, asin: s.asin });

export default function ReturnsPage() {
  const { message } = App.useApp();
  const stores = usePageStores();
  const [storeFilter, setStoreFilter] = useState(ALL_STORES);
  const [stats, setStats] = useState<ReturnStats[]>([]);
  const [records, setRecords] = useState<ReturnRecord[]>([]);
  const [loading, setLoading] = useState(false);
  const menu = useContextMenu<ReturnStats>();
  const latest = useRef(0);

  useEffect(() => {
    const request = ++latest.current;
    const storeId = storeIdArg(storeFilter);
    setLoading(true);
    // No threshold: the command's own 0.08 decides what is abnormal.
    Promise.all([returnsApi.stats(storeId), returnsApi.list(storeId)])
      .then(([s, r]) => {
        if (request !== latest.current) return;
        setStats(s);
        setRecords(r);
      })
      .catch((err) => request === latest.current && void message.error(errorMessage(err)))
      .finally(() => request === latest.current && setLoading(false));
    return () => {
      latest.current++;
    };
  }, [storeFilter, message]);

  const figures = useMemo(() => returnFigures(stats), [stats]);
  const reasons = useMemo(() => reasonTop(records), [records]);

  return (
    <div className="vl-page vl-returns">
      <PageHeader
        title="退货分析"
        subtitle="按 ASIN / 原因 / 站点 拆解退货率与退款损失，定位产品/Listing 问题，异常退货告警"
        actions={<StoreFilter stores={stores} value={storeFilter} onChange={setStoreFilter} />}
      />

      <FigureCards
        figures={[
          { label: '综合退货率', value: formatRate(figures.overallRate) },
          { label: '退款损失', value: formatAmount(figures.refundLoss), color: 'var(--danger)' },
          { label: '可售回库', value: share(figures.sellableShare), color: 'var(--success)' },
          { label: '不可售（损耗）', value: share(figures.unsellableShare), color: 'var(--warning)' },
        ]}
      />

      <Row gutter={16}>
        <Col span={8}>
          <ReasonTop reasons={reasons} />
        </Col>
        <Col span={16}>
          <Card
            size="small"
            title="高退货 SKU"
            extra={<span className="vl-card-note" style={{ color: 'var(--danger)' }}>退货率 &gt; 8% 标红</span>}
            styles={{ body: { padding: 0 } }}
          >
            <StatsTable rows={stats} loading={loading} onContextMenu={menu.openAt} />
          </Card>
        </Col>
      </Row>

      <ContextMenu
        state={menu.state}
        onClose={menu.close}
        buildItems={(s) => skuMenuItems(menuRow(s), { storefront: false })}
        onSelect={(key, s) => runSkuMenu(key, menuRow(s), stores)}
      />
    </div>
  );
}
