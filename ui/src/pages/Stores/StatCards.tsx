import type { ReactNode } from 'react';
import { Card, Col, Row } from 'antd';
import { DASH } from '../../lib/format';
import type { StoreStats } from './stores';

function Stat({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Card size="small" className="vl-figure-card vl-stores-stat">
      <div className="vl-figure-label">{label}</div>
      <div className="vl-figure-value selectable">{children}</div>
    </Card>
  );
}

export function StatCards({ stats }: { stats: StoreStats }) {
  return (
    <Row gutter={[16, 16]}>
      <Col span={6}>
        <Stat label="已接入店铺">{stats.total}</Stat>
      </Col>
      <Col span={6}>
        <Stat label="覆盖站点">
          {stats.countries.length}
          <span className="vl-stores-stat-extra">{stats.countries.length ? stats.countries.join('/') : DASH}</span>
        </Stat>
      </Col>
      <Col span={6}>
        <Stat label="店铺分组">{stats.groups}</Stat>
      </Col>
      <Col span={6}>
        <Stat label="授权异常">
          <span style={stats.abnormal > 0 ? { color: 'var(--warning)' } : undefined}>{stats.abnormal}</span>
        </Stat>
      </Col>
    </Row>
  );
}
