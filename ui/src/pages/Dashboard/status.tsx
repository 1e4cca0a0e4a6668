import type { ReactNode } from 'react';
import { Ban, CircleCheck, Clock, LoaderCircle, TriangleAlert } from 'lucide-react';
import type { SyncFreshness } from './api';

export interface StoreStatusLook {
  health: string;
  healthColor: string;
  tag: string;
  tagColor: 'success' | 'warning' | 'error' | 'default';
}

const REVOKED: StoreStatusLook = {
  health: '失效',
  healthColor: 'var(--text-muted)',
  tag: '已撤销',
  tagColor: 'default',
};

const STORE_STATUS: Record<string, StoreStatusLook> = {
  active: { health: '良好', healthColor: 'var(--success)', tag: '正常', tagColor: 'success' },
  paused: { health: '注意', healthColor: 'var(--warning)', tag: '暂停', tagColor: 'warning' },
  error: { health: '异常', healthColor: 'var(--danger)', tag: '异常', tagColor: 'error' },
  revoked: REVOKED,
};

/** Any status the table does not know is shown as revoked. */
export function storeStatusLook(status: string): StoreStatusLook {
  return Object.hasOwn(STORE_STATUS, status) ? STORE_STATUS[status] : REVOKED;
}

export interface SyncLook {
  icon: ReactNode;
  color: string;
  text: string;
  usable: boolean;
}

/** How a sync badge reads; an absent state (never loaded, failed load) reads "never". */
export function syncLook(state: SyncFreshness | undefined): SyncLook {
  const icon = { size: 13 };
  switch (state?.status) {
    case 'success':
      return {
        icon: <CircleCheck {...icon} />,
        color: 'var(--success)',
        text: `最后同步 ${state.lastRunAt ?? '—'}`,
        usable: true,
      };
    case 'running':
      return {
        icon: <LoaderCircle {...icon} className="vl-spin" />,
        color: 'var(--accent)',
        text: '同步中…',
        usable: false,
      };
    case 'failed':
      return {
        icon: <TriangleAlert {...icon} />,
        color: 'var(--danger)',
        text: state.attempts ? `同步失败 · 已重试 ${state.attempts} 次` : '同步失败',
        usable: false,
      };
    case 'pending':
      return { icon: <Clock {...icon} />, color: 'var(--warning)', text: '待同步', usable: false };
    default:
      return { icon: <Ban {...icon} />, color: 'var(--text-muted)', text: '未同步（接入店铺后开始拉取）', usable: false };
  }
}

/** "覆盖 start ~ end", only when both ends are known. */
export function coverageText(state: SyncFreshness | undefined): string | undefined {
  if (!state?.windowStart || !state.windowEnd) return undefined;
  return `覆盖 ${state.windowStart} ~ ${state.windowEnd}`;
}
