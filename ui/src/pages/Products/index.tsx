import { useEffect, useMemo, useRef, useState } from 'react';
import { App, Card, Input, Select } from 'antd';
import { Copy, ExternalLink, Eye } from 'lucide-react';
import { useNavigate } from 'react-router';
import { productApi } from '../../api/product';
import type { Product } from '../../api/types';
import { ContextMenu, copyText, useContextMenu, type ContextMenuItem } from '../../components/ContextMenu';
import { FigureCards } from '../../components/FigureCards';
import { PageHeader } from '../../components/PageHeader';
import { ALL_STORES, StoreFilter, storeIdArg, usePageStores } from '../../components/StoreFilter';
import { productPageUrl, storeCountryCode } from '../../lib/amazon';
import { errorMessage } from '../../lib/command';
import { openUrl } from '../../lib/opener';
import { ProductTable } from './ProductTable';
import { DANGER, detailPath, productStats, visibleProducts, type SortKey, type StatusFilter } from './products';
import './products.css';

const ICON = { size: 14 };

const STATUS_OPTIONS: { value: StatusFilter; label: string }[] = [
  { value: 'all', label: '全部状态' },
  { value: 'good', label: '在售' },
  { value: 'suppressed', label: '被压制' },
  { value: 'warning', label: '不活跃' },
];

const SORT_OPTIONS: { value: SortKey; label: string }[] = [
  { value: 'units', label: '销量排序' },
  { value: 'profit', label: '利润排序' },
  { value: 'returnRate', label: '退货率排序' },
];

function rowMenu(p: Product): ContextMenuItem[] {
  return [
    { key: 'detail', label: '查看 360° 详情', icon: <Eye {...ICON} /> },
    { key: 'copyAsin', label: '复制 ASIN', icon: <Copy {...ICON} /> },
    { key: 'copySku', label: '复制 SKU', icon: <Copy {...ICON} /> },
    ...(p.title ? [{ key: 'copyTitle', label: '复制标题', icon: <Copy {...ICON} /> }] : []),
    { type: 'divider' },
    { key: 'openAmazon', label: '在亚马逊查看', icon: <ExternalLink {...ICON} /> },
  ];
}

/** Product master data of one store or of all; keeps its own store filter. */
export default function ProductsPage() {
  const { message } = App.useApp();
  const navigate = useNavigate();
  const stores = usePageStores();
  const [storeFilter, setStoreFilter] = useState(ALL_STORES);
  const [products, setProducts] = useState<Product[]>([]);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState('');
  const [status, setStatus] = useState<StatusFilter>('all');
  const [sort, setSort] = useState<SortKey>('units');
  const menu = useContextMenu<Product>();
  const listSeq = useRef(0);

  useEffect(() => {
    let alive = true;
    const seq = ++listSeq.current;
    setLoading(true);
    productApi
      .list(storeIdArg(storeFilter))
      .then(
        (next) => alive && seq === listSeq.current && setProducts(next),
        (err) => alive && void message.error(errorMessage(err)),
      )
      .finally(() => alive && seq === listSeq.current && setLoading(false));
    return () => {
      alive = false;
    };
  }, [storeFilter, message]);

  const rows = useMemo(() => visibleProducts(products, search, status, sort), [products, search, status, sort]);
  const stats = useMemo(() => productStats(products), [products]);

  const onMenu = (key: string, p: Product) => {
    if (key === 'detail') navigate(detailPath(p));
    else if (key === 'copyAsin') void copyText(p.asin, 'ASIN');
    else if (key === 'copySku') void copyText(p.sku, 'SKU');
    else if (key === 'copyTitle') void copyText(p.title ?? '', '标题');
    else if (key === 'openAmazon')
      openUrl(productPageUrl(p.asin, storeCountryCode(stores, p.storeId))).catch(
        () => void message.warning('无法打开链接，请手动复制 ASIN 到浏览器'),
      );
  };

  return (
    <div className="vl-page vl-products">
      <PageHeader
        title="商品中心"
        subtitle="所有 ASIN/SKU 商品主数据 + 销量/库存/广告/利润/健康一览，点商品下钻 360° 详情"
        actions={<StoreFilter stores={stores} value={storeFilter} onChange={setStoreFilter} minWidth={180} />}
      />

      <FigureCards
        figures={[
          { label: '在售 ASIN', value: String(stats.asins) },
          { label: '在售 SKU', value: String(stats.skus) },
          { label: 'Buy Box 占有', value: `${stats.buyBoxPercent}%` },
          { label: 'Listing 异常', value: String(stats.abnormal), color: stats.abnormal > 0 ? DANGER : undefined },
        ]}
      />

      <Card
        size="small"
        styles={{ body: { padding: 0 } }}
        title={
          <div className="vl-card-toolbar">
            <Input
              allowClear
              style={{ width: 240 }}
              placeholder="搜索 标题 / ASIN / SKU"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
            <Select className="vl-products-status" style={{ minWidth: 120 }} value={status} onChange={setStatus} options={STATUS_OPTIONS} />
            <Select className="vl-products-sort" style={{ minWidth: 120 }} value={sort} onChange={setSort} options={SORT_OPTIONS} />
          </div>
        }
      >
        <ProductTable rows={rows} loading={loading} onOpen={(p) => navigate(detailPath(p))} onRowMenu={menu.openAt} />
      </Card>

      <ContextMenu state={menu.state} onClose={menu.close} buildItems={rowMenu} onSelect={onMenu} />
    </div>
  );
}
