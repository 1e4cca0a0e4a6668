import { useEffect, useState } from 'react';
import { Tag, Tooltip } from 'antd';
import { dashboardApi, type SyncFreshness, type SyncJobType } from './api';
import { coverageText, syncLook } from './status';

interface Props {
  jobType: SyncJobType;
  label: string;
}

/** Freshness of one sync job; loads on its own and falls back to "never" on failure. */
export function SyncBadge({ jobType, label }: Props) {
  const [state, setState] = useState<SyncFreshness>();

  useEffect(() => {
    let alive = true;
    dashboardApi.syncFreshness(jobType).then(
      (s) => alive && setState(s),
      () => alive && setState(undefined),
    );
    return () => {
      alive = false;
    };
  }, [jobType]);

  const look = syncLook(state);
  const coverage = coverageText(state);
  const chip = (
    <span className="vl-sync-badge" style={{ color: look.color }} data-job={jobType}>
      {look.icon}
      <span className="vl-muted">{label}:</span>
      <span>{look.text}</span>
      {coverage && <span className="vl-muted">· {coverage}</span>}
      <Tag color={look.usable ? 'success' : 'default'} className="vl-sync-tag">
        {look.usable ? '可用于决策' : '勿用于决策'}
      </Tag>
    </span>
  );
  return state?.lastError ? <Tooltip title={state.lastError}>{chip}</Tooltip> : chip;
}
