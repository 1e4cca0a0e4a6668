import { Card, Progress } from 'antd';
import type { ReasonShare } from './returns';

export function ReasonTop({ reasons }: { reasons: ReasonShare[] }) {
  return (
    <Card size="small" title="退货原因 TOP">
      {reasons.length === 0 ? (
        <div className="vl-reason-empty">暂无退货数据</div>
      ) : (
        <div className="vl-reasons">
          {reasons.map((r) => (
            <div key={r.reason} className="vl-reason">
              <div className="vl-reason-line">
                <span>{r.label}</span>
                <span className="vl-reason-share">{r.share}%</span>
              </div>
              <Progress percent={r.share} showInfo={false} size="small" strokeColor="var(--accent)" />
            </div>
          ))}
        </div>
      )}
    </Card>
  );
}
