import type { ReactNode } from 'react';
import { Card } from 'antd';

interface Props {
  label: string;
  value: string;
  icon: ReactNode;
  pending: boolean;
}

export function StatCard({ label, value, icon, pending }: Props) {
  return (
    <Card className="vl-stat-card" size="small">
      <div className="vl-stat-head">
        <span className="vl-muted vl-stat-label" title={label}>
          {label}
        </span>
        {icon}
      </div>
      <div className="vl-stat-value selectable">{value}</div>
      {pending && <div className="vl-stat-pending">待同步</div>}
    </Card>
  );
}
