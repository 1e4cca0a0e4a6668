import { invoke } from '../../lib/command';

export interface ListingDraft {
  id: string;
  storeId: string;
  productName: string;
  targetLocale: string;
  competitorAsins: string | null;
  sellingPoints: string | null;
  targetKeywords: string | null;
  genTitle: string | null;
  genBullets: string | null;
  genSearchTerms: string | null;
  genDescription: string | null;
  complianceJson: string | null;
  status: string;
  modelUsed: string | null;
  createdAt: string;
  updatedAt: string;
}

/** Optional members are left out rather than sent empty. */
export interface ListingDraftInput {
  id?: string;
  storeId: string;
  productName: string;
  targetLocale: string;
  competitorAsins?: string;
  sellingPoints?: string;
  targetKeywords?: string;
  genTitle?: string;
  genBullets?: string;
  genSearchTerms?: string;
}

export interface ComplianceInput {
  title: string;
  bullets: string[];
  searchTerms?: string;
  targetKeywords: string[];
  targetLocale: string;
}

export interface ComplianceCheck {
  label: string;
  level: string;
  detail: string;
}

export interface ComplianceResult {
  passed: boolean;
  checks: ComplianceCheck[];
}

export const listingApi = {
  checkCompliance: (input: ComplianceInput) => invoke<ComplianceResult>('check_listing_compliance', { input }),
  save: (input: ListingDraftInput) => invoke<string>('save_listing_draft', { input }),
  list: (storeId: string) => invoke<ListingDraft[]>('list_listing_drafts', { storeId }),
  confirm: (id: string) => invoke<null>('confirm_listing_draft', { id }),
  apply: (id: string) => invoke<null>('apply_listing_draft', { id }),
  generate: (input: ListingDraftInput) => invoke<ListingDraft>('generate_listing', { input }),
};
