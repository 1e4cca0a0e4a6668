import { invoke } from '../../lib/command';

export interface DashboardSummary {
  storeCount: number;
  marketplaceCount: number;
  groupCount: number;
  abnormalCount: number;
  gmv: number;
  netProfit: number;
  adSpend: number;
  avgAcos: number;
  alertCount: number;
  dataPending: boolean;
}

export interface StoreOverviewRow {
  storeId: string;
  displayName: string;
  countryCode: string;
  marketplaceName: string;
  groupName: string | null;
  status: string;
  settlementTotal: number;
  netProfit: number;
  acos: number;
}

export type SyncJobType = 'finances' | 'orders' | 'ads';

export interface SyncFreshness {
  jobType: string;
  status: string;
  lastRunAt: string | null;
  windowStart: string | null;
  windowEnd: string | null;
  lastError: string | null;
  attempts: number;
}

export const dashboardApi = {
  summary: () => invoke<DashboardSummary>('dashboard_summary'),
  storeOverview: () => invoke<StoreOverviewRow[]>('store_overview'),
  syncFreshness: (jobType: SyncJobType) => invoke<SyncFreshness>('get_sync_freshness', { jobType }),
};
