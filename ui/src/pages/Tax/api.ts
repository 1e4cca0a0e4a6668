import { invoke } from '../../lib/command';

export interface TaxRecord {
  id: string;
  storeId: string;
  countryCode: string;
  taxType: string;
  taxRate: number;
  grossSales: number;
  currency: string;
  facilitated: boolean;
  period: string | null;
  dueDate: string | null;
}

export interface TaxRegionView {
  id: string;
  countryCode: string;
  taxType: string;
  taxRate: number;
  currency: string;
  sales: number;
  vatAmount: number;
  facilitated: boolean;
  period: string | null;
  dueDate: string | null;
}

export interface TaxSummary {
  totalVat: number;
  facilitatedVat: number;
  selfDeclareVat: number;
  regions: TaxRegionView[];
}

export type TaxBasis = 'gross' | 'net';

export const taxApi = {
  list: (storeId?: string) => invoke<TaxRecord[]>('list_tax', { storeId }),
  summary: (storeId: string | undefined, basis: TaxBasis) => invoke<TaxSummary>('tax_summary', { storeId, basis }),
};
