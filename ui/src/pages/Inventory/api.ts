import { invoke } from '../../lib/command';

export interface InventoryItem {
  id: string;
  storeId: string;
  sku: string;
  asin: string | null;
  available: number;
  inbound: number;
  reserved: number;
  dailySales: number;
  leadTimeDays: number;
  safetyStockDays: number;
  updatedAt: string;
}

export interface ReplenishmentPlan extends InventoryItem {
  daysOfCover: number | null;
  reorderPoint: number;
  suggestedQty: number;
  stockoutRisk: string;
}

export const inventoryApi = {
  list: (storeId?: string) => invoke<InventoryItem[]>('list_inventory', { storeId }),
  plans: (storeId?: string) => invoke<ReplenishmentPlan[]>('replenishment_plans', { storeId }),
};

export const exportApi = {
  /** Writes the CSV under "exports" in the data folder; answers the file's path. */
  csv: (filename: string, headers: string[], rows: string[][]) =>
    invoke<string>('export_csv', { filename, headers, rows }),
};
