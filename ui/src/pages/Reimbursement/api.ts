import { invoke } from '../../lib/command';

export interface ReimbursementClaim {
  id: string;
  storeId: string;
  claimType: string;
  sku: string | null;
  asin: string | null;
  quantity: number;
  unitCost: number;
  claimAmount: number;
  eventDate: string | null;
  evidence: string | null;
  status: string;
  caseNumber: string | null;
  createdAt: string;
  updatedAt: string;
  /** Days left of the 60-day window; null without a readable event date. */
  windowDaysLeft: number | null;
}

export const claimApi = {
  list: (storeId?: string, status?: string) => invoke<ReimbursementClaim[]>('list_claims', { storeId, status }),
  file: (id: string, caseNumber?: string) => invoke<null>('file_claim', { id, caseNumber }),
  approve: (id: string) => invoke<null>('approve_claim', { id }),
  reimburse: (id: string) => invoke<null>('reimburse_claim', { id }),
  reject: (id: string) => invoke<null>('reject_claim', { id }),
};
