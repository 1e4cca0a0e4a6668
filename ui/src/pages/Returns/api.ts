import { invoke } from '../../lib/command';

export interface ReturnRecord {
  id: string;
  storeId: string;
  sku: string | null;
  asin: string | null;
  reason: string | null;
  quantity: number;
  refundAmount: number;
  sellable: number;
  unsellable: number;
  unitsSold: number;
  reportDate: string | null;
}

export interface ReturnStats {
  sku: string;
  asin: string | null;
  totalQuantity: number;
  refundLoss: number;
  sellable: number;
  unsellable: number;
  unitsSold: number;
  returnRate: number | null;
  isAbnormal: boolean;
}

export const returnsApi = {
  list: (storeId?: string) => invoke<ReturnRecord[]>('list_returns', { storeId }),
  stats: (storeId?: string, threshold?: number) => invoke<ReturnStats[]>('return_stats', { storeId, threshold }),
};
