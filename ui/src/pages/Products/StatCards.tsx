import type { ReactNode } from 'react';
import { Card, Col, Row } from 'antd';
import { DANGER, type ProductStats } from './products';

function Stat({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Card size="small" className="vl-products-stat">
      <div className="vl-products-stat-label">{label}</div>
      <div className="vl-products-stat-value selectable">{children}</div>
    </Card>
  );
}

export function StatCards({ stats }: { stats: ProductStats }) {
  return (
    <Row gutter={[16, 16]}>
      <Col span={6}>
        <Stat label="在售 ASIN">{stats.asins}</Stat>
      </Col>
      <Col span={6}>
        <Stat label="在售 SKU">{stats.skus}</Stat>
      </Col>
      <Col span={6}>
        <Stat label="Buy Box 占有">{stats.buyBoxPercent}%</Stat>
      </Col>
      <Col span={6}>
        <Stat label="Listing 异常">
          <span style={stats.abnormal > 0 ? { color: DANGER } : undefined}>{stats.abnormal}</span>
        </Stat>
      </Col>
    </Row>
  );
}
