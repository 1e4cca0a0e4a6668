import { invoke } from '../../lib/command';

export interface AdSearchTerm {
  id: string;
  storeId: string;
  campaign: string | null;
  adGroup: string | null;
  searchTerm: string;
  impressions: number;
  clicks: number;
  spend: number;
  sales: number;
  orders: number;
  acos: number | null;
  reportDate: string | null;
}

export interface AdSuggestion {
  searchTerm: string;
  kind: string;
  reason: string;
  metric: number;
}

export interface AdChangePlan {
  id: string;
  storeId: string;
  planType: string;
  target: string;
  currentValue: string | null;
  proposedValue: string | null;
  reason: string | null;
  simulatedImpact: string | null;
  status: string;
  approver: string | null;
  createdAt: string;
  appliedAt: string | null;
}

export interface AdChangePlanInput {
  storeId: string;
  planType: string;
  target: string;
  currentValue?: string;
  proposedValue?: string;
  reason?: string;
  simulatedImpact?: string;
}

// The plan operations are ready for the change-plan flow; no control calls them yet.
export const ppcApi = {
  listSearchTerms: (storeId?: string) => invoke<AdSearchTerm[]>('list_ad_search_terms', { storeId }),
  suggestions: (acosTarget: number, storeId?: string) =>
    invoke<AdSuggestion[]>('ppc_suggestions', { storeId, acosTarget }),
  createPlan: (input: AdChangePlanInput) => invoke<string>('create_ad_change_plan', { input }),
  listPlans: (storeId?: string, status?: string) => invoke<AdChangePlan[]>('list_ad_change_plans', { storeId, status }),
  approvePlan: (id: string, approver: string) => invoke<null>('approve_ad_change_plan', { id, approver }),
  rejectPlan: (id: string, approver: string) => invoke<null>('reject_ad_change_plan', { id, approver }),
  applyPlan: (id: string) => invoke<null>('apply_ad_change_plan', { id }),
  rollbackPlan: (id: string) => invoke<null>('rollback_ad_change_plan', { id }),
};
