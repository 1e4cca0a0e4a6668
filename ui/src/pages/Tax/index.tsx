import { useEffect, useRef, useState } from 'react';
import { Alert, App, Button, Card, Select } from 'antd';
import { Download, Info } from 'lucide-react';
import { taxApi, type TaxBasis, type TaxSummary } from './api';
import { FigureCards } from '../../components/FigureCards';
import { PageHeader } from '../../components/PageHeader';
import { ALL_STORES, StoreFilter, storeIdArg, usePageStores } from '../../components/StoreFilter';
import { errorMessage } from '../../lib/command';
import { DASH } from '../../lib/format';
import { RegionTable } from './RegionTable';
import { earliestDeadline, formatTaxAmount } from './tax';
import '../../components/page.css';

const BASES = [
  { value: 'gross', label: '口径：含税' },
  { value: 'net', label: '口径：不含税' },
];

export default function TaxPage() {
  const { message } = App.useApp();
  const stores = usePageStores();
  const [storeFilter, setStoreFilter] = useState(ALL_STORES);
  const [basis, setBasis] = useState<TaxBasis>('gross');
  const [summary, setSummary] = useState<TaxSummary>();
  const [loading, setLoading] = useState(false);
  // The basis the shown figures were loaded with, for the sales header.
  const [shownBasis, setShownBasis] = useState<TaxBasis>('gross');
  const latest = useRef(0);

  useEffect(() => {
    const request = ++latest.current;
    setLoading(true);
    taxApi
      .summary(storeIdArg(storeFilter), basis)
      .then((s) => {
        if (request !== latest.current) return;
        setSummary(s);
        setShownBasis(basis);
      })
      .catch((err) => request === latest.current && void message.error(errorMessage(err)))
      .finally(() => request === latest.current && setLoading(false));
    return () => {
      latest.current++;
    };
  }, [storeFilter, basis, message]);

  const regions = summary?.regions ?? [];

  return (
    <div className="vl-page">
      <PageHeader
        title="税务 / VAT"
        subtitle="跨境多站点 VAT/GST/IOSS 汇总 + 含税/不含税口径切换 + 税务报表导出（供报税参考，非税务建议）"
        actions={
          <>
            <StoreFilter stores={stores} value={storeFilter} onChange={setStoreFilter} minWidth={140} />
            <Select
              className="vl-basis-select"
              value={basis}
              onChange={(v) => setBasis(v as TaxBasis)}
              options={BASES}
              style={{ minWidth: 110 }}
              popupMatchSelectWidth={false}
            />
            <Button icon={<Download size={16} />} onClick={() => void message.info('税务报表导出待导出中心接入（T43）')}>
              导出税务报表
            </Button>
          </>
        }
      />

      <FigureCards
        figures={[
          { label: '应申报 VAT 合计', value: formatTaxAmount(summary?.totalVat ?? 0) },
          { label: '平台已代扣', value: formatTaxAmount(summary?.facilitatedVat ?? 0), color: 'var(--success)' },
          { label: '需自行申报', value: formatTaxAmount(summary?.selfDeclareVat ?? 0), color: 'var(--warning)' },
          { label: '申报截止', value: earliestDeadline(regions) ?? DASH },
        ]}
      />

      <Card
        size="small"
        title="按站点 / 税区"
        extra={
          <span className="vl-card-note" style={{ color: 'var(--text-secondary)' }}>
            marketplace facilitator 代扣已标注，避免重复申报
          </span>
        }
        styles={{ body: { padding: 0 } }}
      >
        <RegionTable rows={regions} basis={shownBasis} loading={loading} />
      </Card>

      <Alert
        type="info"
        showIcon
        icon={<Info size={16} />}
        title={
          <span className="vl-banner-text">
            本模块仅做税务数据归集与报表导出，
            <b style={{ color: 'var(--text-primary)' }}>不构成税务/法律建议</b>
            ，请以专业税务师与各国税局口径为准。
          </span>
        }
      />
    </div>
  );
}
