import { useEffect, useState, type ReactNode } from 'react';
import { App, Button, Card, Col, Divider, Empty, Progress, Row, Spin, Tag } from 'antd';
import { AlertCircle, ArrowLeft, CircleCheck, ExternalLink, Image, Wand2 } from 'lucide-react';
import { Link, useNavigate, useParams, useSearchParams } from 'react-router';
import { productApi } from '../../api/product';
import type { Product } from '../../api/types';
import { errorMessage } from '../../lib/command';
import { DASH, formatGrouped, formatPrice, formatRate, roundHalfUp } from '../../lib/format';
import { daysOfCover, healthLook, inventoryColor, profitColor, SUCCESS } from './products';
import '../../components/page.css';
import './products.css';

const orDash = (v: number | null, text: (v: number) => string = String) => (v === null ? DASH : text(v));

function BackLink() {
  const navigate = useNavigate();
  return (
    <div>
      <Button type="link" icon={<ArrowLeft size={14} />} onClick={() => navigate('/products')} style={{ padding: 0 }}>
        返回商品中心
      </Button>
    </div>
  );
}

function Tile({ label, value, color }: { label: string; value: string; color?: string }) {
  return (
    <Card size="small" className="vl-figure-card vl-products-figure-tile">
      <div className="vl-figure-label">{label}</div>
      <div className="vl-figure-value vl-products-figure selectable" style={{ color }}>
        {value}
      </div>
    </Card>
  );
}

function KeyValue({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="vl-products-kv">
      <span className="vl-small-text">{label}</span>
      <span>{children}</span>
    </div>
  );
}

const EmptyBody = ({ text }: { text: string }) => (
  <div className="vl-products-card-empty">
    <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description={text} />
  </div>
);

function ProductView({ p }: { p: Product }) {
  const { message } = App.useApp();
  const navigate = useNavigate();
  const health = healthLook(p.listingHealth);
  const days = daysOfCover(p.inventory, p.unitsSold);
  const ratingPercent = p.rating === null ? 0 : roundHalfUp((p.rating / 5) * 100);

  return (
    <div className="vl-page vl-products">
      <BackLink />
      <Card size="small">
        <div className="vl-products-detail-head">
          <div className="vl-products-tile-lg">
            <Image size={28} color="var(--text-muted)" />
          </div>
          <div style={{ minWidth: 0, flex: 1 }}>
            <div className="vl-products-detail-title">
              <h3 title={p.title ?? p.sku}>{p.title ?? p.sku}</h3>
              <Tag color={health.color}>{health.label}</Tag>
            </div>
            <div className="vl-small-text selectable" style={{ marginTop: 4 }}>
              ASIN {p.asin} · SKU {p.sku} · 售价 {formatPrice(p.price, p.currency)}
            </div>
          </div>
          <div className="vl-products-detail-actions">
            <Button icon={<ExternalLink size={14} />} onClick={() => void message.info('Listing 直链待接入')}>
              看 Listing
            </Button>
            <Button type="primary" icon={<Wand2 size={14} />} onClick={() => navigate('/listing')}>
              AI 优化
            </Button>
          </div>
        </div>
      </Card>

      <Row gutter={[12, 12]} className="vl-products-tiles">
        <Col span={4}>
          <Tile label="30天销量" value={orDash(p.unitsSold)} />
        </Col>
        <Col span={4}>
          <Tile label="单品利润" value={orDash(p.unitProfit, (v) => formatPrice(v, 'USD'))} color={profitColor(p.unitProfit)} />
        </Col>
        <Col span={4}>
          <Tile label="ACOS" value={formatRate(p.acos)} />
        </Col>
        <Col span={4}>
          <Tile label="BSR" value={orDash(p.bsr, (v) => `#${formatGrouped(v)}`)} />
        </Col>
        <Col span={4}>
          <Tile label="评分" value={orDash(p.rating, (v) => `${v}★`)} />
        </Col>
        <Col span={4}>
          <Tile label="可售" value={orDash(p.inventory)} color={inventoryColor(p.inventory)} />
        </Col>
      </Row>

      <Row gutter={[12, 12]}>
        <Col span={16}>
          <Card size="small" title="销量 / 销售额趋势（近 30 天）">
            <EmptyBody text="暂无趋势数据（待同步 · T44）" />
          </Card>
        </Col>
        <Col span={8}>
          <Card size="small" title="单件利润构成">
            <EmptyBody text="费用明细待结算同步（当前仅聚合单品利润）" />
          </Card>
        </Col>
      </Row>

      <Row gutter={[12, 12]}>
        <Col span={8}>
          <Card size="small" title="广告表现" extra={<Link to="/ppc">去 PPC ›</Link>} style={{ height: '100%' }}>
            <Row gutter={8}>
              <Col span={12}>
                <div className="vl-small-text">ACOS</div>
                <div style={{ fontWeight: 600 }}>{formatRate(p.acos)}</div>
              </Col>
              <Col span={12}>
                <div className="vl-small-text">广告占比</div>
                <div style={{ fontWeight: 600 }}>{DASH}</div>
              </Col>
            </Row>
            <div className="vl-products-muted" style={{ marginTop: 8 }}>
              搜索词表现待广告同步（T35）
            </div>
          </Card>
        </Col>
        <Col span={8}>
          <Card size="small" title="库存 / 补货" extra={<Link to="/inventory">去补货 ›</Link>} style={{ height: '100%' }}>
            <KeyValue label="可售">
              <span style={{ color: inventoryColor(p.inventory) }}>{orDash(p.inventory)}</span>
            </KeyValue>
            <KeyValue label="可售天数">{days === null ? DASH : `${days} 天`}</KeyValue>
            <KeyValue label="建议补货">
              <span className="vl-products-muted">待预测（T39）</span>
            </KeyValue>
          </Card>
        </Col>
        <Col span={8}>
          <Card size="small" title="评价 & Listing 健康" style={{ height: '100%' }}>
            <KeyValue label="评分">{orDash(p.rating, (v) => `${v} ★`)}</KeyValue>
            <Progress percent={ratingPercent} showInfo={false} size="small" strokeColor={SUCCESS} />
            <Divider style={{ margin: '8px 0' }} />
            <div className="vl-products-line">
              {p.listingHealth === 'good' ? (
                <CircleCheck size={14} color="var(--success)" />
              ) : (
                <AlertCircle size={14} color="var(--warning)" />
              )}
              <span>Listing 健康：{health.label}</span>
            </div>
            <div className="vl-products-line vl-products-muted">
              <AlertCircle size={14} />
              <span> 评价分布 / 差评告警待评价同步（T48）</span>
            </div>
          </Card>
        </Col>
      </Row>
    </div>
  );
}

/** One product of one store; the store comes from the address (?store=). */
export default function ProductDetailPage() {
  const { message } = App.useApp();
  const { asin = '' } = useParams();
  const [params] = useSearchParams();
  const storeId = params.get('store') ?? '';
  const [product, setProduct] = useState<Product>();
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let alive = true;
    setProduct(undefined);
    if (!asin || !storeId) {
      setLoading(false);
      return;
    }
    setLoading(true);
    productApi
      .get(storeId, asin)
      .then(
        (p) => alive && setProduct(p),
        (err) => alive && void message.error(errorMessage(err)),
      )
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, [asin, storeId, message]);

  if (loading) {
    return (
      <div className="vl-products-spinner">
        <Spin />
      </div>
    );
  }
  if (!product) {
    return (
      <div className="vl-page vl-products">
        <BackLink />
        <Empty description={`未找到商品 ${asin}（需接入店铺并同步数据）`} />
      </div>
    );
  }
  return <ProductView p={product} />;
}
