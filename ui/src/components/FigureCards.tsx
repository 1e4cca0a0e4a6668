import { Card, Col, Row } from 'antd';
import './page.css';

export interface Figure {
  label: string;
  value: string;
  /** A CSS colour such as "var(--danger)"; the default text colour when absent. */
  color?: string;
}

/** A row of equal summary cards, each a small label over a large bold figure. */
export function FigureCards({ figures }: { figures: Figure[] }) {
  const span = 24 / figures.length;
  return (
    <Row gutter={16}>
      {figures.map((f) => (
        <Col key={f.label} span={span}>
          <Card className="vl-figure-card" size="small">
            <div className="vl-figure-label">{f.label}</div>
            <div className="vl-figure-value selectable" style={f.color ? { color: f.color } : undefined}>
              {f.value}
            </div>
          </Card>
        </Col>
      ))}
    </Row>
  );
}
