import { invoke } from '../lib/command';
import type { Product } from './types';

export const productApi = {
  list: (storeId?: string) => invoke<Product[]>('list_products', { storeId }),
  get: (storeId: string, asin: string) => invoke<Product>('get_product', { storeId, asin }),
};
