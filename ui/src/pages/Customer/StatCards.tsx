import type { CustomerStats } from './api';
import { FigureCards } from '../../components/FigureCards';

const CARDS: { key: keyof CustomerStats; label: string; color?: string }[] = [
  { key: 'negativeReviews', label: '待处理差评', color: 'var(--danger)' },
  { key: 'pendingMessages', label: '待回复消息', color: 'var(--warning)' },
  { key: 'repliedMessages', label: '已回复消息' },
];

/** The three counters; 0 while no stats are loaded, coloured only above 0. */
export function StatCards({ stats }: { stats?: CustomerStats }) {
  return (
    <FigureCards
      figures={CARDS.map((c) => {
        const value = stats?.[c.key] ?? 0;
        return { label: c.label, value: String(value), color: value > 0 ? c.color : undefined };
      })}
    />
  );
}
