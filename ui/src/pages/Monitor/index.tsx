import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { App, Button, Card, Empty, Segmented, Select } from 'antd';
import { Clock, Copy, ExternalLink, Settings, Wrench } from 'lucide-react';
import { monitorApi, type MonitorAlert } from './api';
import { ContextMenu, copyText, useContextMenu, type ContextMenuItem } from '../../components/ContextMenu';
import { PageHeader } from '../../components/PageHeader';
import { ALL_STORES, storeIdArg, usePageStores } from '../../components/StoreFilter';
import { productPageUrl, storeCountryCode } from '../../lib/amazon';
import { errorMessage } from '../../lib/command';
import { storeLabel } from '../../lib/format';
import { openUrl } from '../../lib/opener';
import { AlertRow } from './AlertRow';
import { alertMenuKeys, alertMetaLine, countByType } from './look';
import { TypeCards } from './TypeCards';
import './monitor.css';

type StatusFilter = '全部' | '未处理';

/** Monitor alerts of all stores or one, counted by type, with case opening. */
export default function MonitorPage() {
  const { message } = App.useApp();
  const stores = usePageStores();
  const [storeFilter, setStoreFilter] = useState(ALL_STORES);
  const [statusFilter, setStatusFilter] = useState<StatusFilter>('全部');
  const [alerts, setAlerts] = useState<MonitorAlert[]>([]);
  const [loading, setLoading] = useState(false);
  // Alerts whose case is being opened: each call makes a new case, so a row
  // sends one call at a time.
  const opening = useRef(new Set<string>());
  const [openingIds, setOpeningIds] = useState<ReadonlySet<string>>(new Set());
  const loadSeq = useRef(0);
  const menu = useContextMenu<MonitorAlert>();

  const loadAlerts = useCallback(async () => {
    const seq = ++loadSeq.current;
    setLoading(true);
    try {
      const list = await monitorApi.listAlerts(storeIdArg(storeFilter), statusFilter === '未处理' ? 'open' : undefined);
      if (seq === loadSeq.current) setAlerts(list);
    } catch (err) {
      if (seq === loadSeq.current) void message.error(errorMessage(err));
    } finally {
      if (seq === loadSeq.current) setLoading(false);
    }
  }, [storeFilter, statusFilter, message]);

  const reloadAlerts = useRef(loadAlerts);
  reloadAlerts.current = loadAlerts;

  useEffect(() => {
    void loadAlerts();
    return () => {
      // A load still running when the page is left or the filters change is dropped.
      loadSeq.current++;
    };
  }, [loadAlerts]);

  const openCase = async (alert: MonitorAlert) => {
    if (opening.current.has(alert.id)) return;
    opening.current.add(alert.id);
    setOpeningIds(new Set(opening.current));
    try {
      await monitorApi.openCase(alert.id);
      void message.success('已开案，进入案件处理流');
      void reloadAlerts.current();
    } catch (err) {
      void message.error(errorMessage(err));
    } finally {
      opening.current.delete(alert.id);
      setOpeningIds(new Set(opening.current));
    }
  };

  const openOnAmazon = (alert: MonitorAlert) => {
    if (!alert.asin) return;
    openUrl(productPageUrl(alert.asin, storeCountryCode(stores, alert.storeId))).catch(
      () => void message.warning('无法打开链接'),
    );
  };

  const buildItems = (alert: MonitorAlert): ContextMenuItem[] =>
    alertMenuKeys(alert).map((key) => {
      switch (key) {
        case 'divider':
          return { type: 'divider' };
        case 'openCase':
          // Disabled while this alert's case is being opened.
          return { key, label: '处理（开案）', icon: <Wrench size={14} />, disabled: openingIds.has(alert.id) };
        case 'copyTitle':
          return { key, label: '复制标题', icon: <Copy size={14} /> };
        case 'copyAsin':
          return { key, label: '复制 ASIN', icon: <Copy size={14} /> };
        case 'openAmazon':
          return { key, label: '在亚马逊查看', icon: <ExternalLink size={14} /> };
      }
    });

  const onSelect = (key: string, alert: MonitorAlert) => {
    switch (key) {
      case 'openCase':
        void openCase(alert);
        break;
      case 'copyTitle':
        void copyText(alert.title, '标题');
        break;
      case 'copyAsin':
        if (alert.asin) void copyText(alert.asin, 'ASIN');
        break;
      case 'openAmazon':
        openOnAmazon(alert);
        break;
    }
  };

  const counts = useMemo(() => countByType(alerts), [alerts]);
  const storeOptions = useMemo(
    () => [{ value: ALL_STORES, label: '全部店铺' }, ...stores.map((s) => ({ value: s.id, label: storeLabel(s) }))],
    [stores],
  );

  let body;
  if (loading) {
    body = <div className="vl-monitor-loading">加载中…</div>;
  } else if (alerts.length === 0) {
    body = (
      <div className="vl-monitor-empty">
        <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无告警，本地定时巡检接入后自动产出（待 T44）" />
      </div>
    );
  } else {
    body = alerts.map((a) => (
      <AlertRow
        key={a.id}
        alert={a}
        meta={alertMetaLine(stores, a)}
        opening={openingIds.has(a.id)}
        onOpenCase={(x) => void openCase(x)}
        onContextMenu={menu.openAt}
      />
    ));
  }

  return (
    <div className="vl-page vl-monitor">
      <PageHeader
        title="监控雷达"
        subtitle="跨店监控跟卖 / 价格 / BSR / Listing 压制 / 账户健康 · 桌面端本地定时，零云成本"
        actions={
          <div className="vl-monitor-header-right">
            <span className="vl-monitor-note">
              <Clock size={13} />
              本地定时巡检（待 T44 调度）
            </span>
            <Button icon={<Settings size={16} />} onClick={() => void message.info('监控规则配置后续开放')}>
              监控规则
            </Button>
          </div>
        }
      />

      <TypeCards counts={counts} />

      <Card
        className="vl-monitor-list"
        title="实时告警"
        extra={
          <div className="vl-monitor-filters">
            <Segmented<StatusFilter>
              size="small"
              options={['全部', '未处理']}
              value={statusFilter}
              onChange={setStatusFilter}
            />
            <Select
              size="small"
              className="vl-monitor-store-select"
              value={storeFilter}
              onChange={setStoreFilter}
              options={storeOptions}
              popupMatchSelectWidth={false}
            />
          </div>
        }
        styles={{ body: { padding: 0 } }}
      >
        {body}
      </Card>

      <ContextMenu state={menu.state} onClose={menu.close} buildItems={buildItems} onSelect={onSelect} />
    </div>
  );
}
