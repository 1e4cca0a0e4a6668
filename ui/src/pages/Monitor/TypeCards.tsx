import { Card } from 'antd';
import { ALERT_TYPES } from './look';
import { TypeIcon } from './TypeIcon';

/** One card per known alert type with the number of loaded alerts of that type. */
export function TypeCards({ counts }: { counts: Record<string, number> }) {
  return (
    <div className="vl-monitor-cards">
      {ALERT_TYPES.map((t) => (
        <Card key={t.type} size="small" className="vl-monitor-card" data-type={t.type}>
          <div className="vl-monitor-card-head">
            <TypeIcon look={t} />
            <span>{t.label}</span>
          </div>
          <div className="vl-monitor-card-value">{counts[t.type] ?? 0}</div>
        </Card>
      ))}
    </div>
  );
}
