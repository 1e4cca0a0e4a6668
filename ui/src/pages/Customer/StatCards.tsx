import { Card } from 'antd';
import type { CustomerStats } from '../../api/customer';

const CARDS: { key: keyof CustomerStats; label: string; color?: string }[] = [
  { key: 'negativeReviews', label: '待处理差评', color: 'var(--danger)' },
  { key: 'pendingMessages', label: '待回复消息', color: 'var(--warning)' },
  { key: 'repliedMessages', label: '已回复消息' },
];

/** The three counters; 0 while no stats are loaded, coloured only above 0. */
export function StatCards({ stats }: { stats?: CustomerStats }) {
  return (
    <div className="vl-customer-cards">
      {CARDS.map((c) => {
        const value = stats?.[c.key] ?? 0;
        return (
          <Card key={c.key} size="small" className="vl-customer-card" data-stat={c.key}>
            <div className="vl-customer-card-label">{c.label}</div>
            <div className="vl-customer-card-value" style={value > 0 && c.color ? { color: c.color } : undefined}>
              {value}
            </div>
          </Card>
        );
      })}
    </div>
  );
}
