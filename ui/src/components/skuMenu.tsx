// Row-menu entries of tables whose rows carry a SKU and an ASIN.
import { Copy, ExternalLink } from 'lucide-react';
import type { Store } from '../api/types';
import { productPageUrl, storeCountryCode } from '../lib/amazon';
import { feedback } from '../lib/feedback';
import { openUrl } from '../lib/opener';
import { copyText, type ContextMenuItem } from './ContextMenu';

export interface SkuRow {
  storeId: string;
  sku: string | null;
  asin: string | null;
}

/** "复制 SKU"; with an ASIN also "复制 ASIN" and, unless left out, a divider and "在亚马逊查看". */
export function skuMenuItems(row: SkuRow, { storefront = true } = {}): ContextMenuItem[] {
  const items: ContextMenuItem[] = [];
  if (row.sku) items.push({ key: 'copySku', label: '复制 SKU', icon: <Copy size={14} /> });
  if (row.asin) {
    items.push({ key: 'copyAsin', label: '复制 ASIN', icon: <Copy size={14} /> });
    if (storefront) {
      items.push({ type: 'divider' });
      items.push({ key: 'openAmazon', label: '在亚马逊查看', icon: <ExternalLink size={14} /> });
    }
  }
  return items;
}

/** Runs one of the entries above; false for a key it does not know. */
export function runSkuMenu(key: string, row: SkuRow, stores: Store[]): boolean {
  switch (key) {
    case 'copySku':
      if (row.sku) void copyText(row.sku, 'SKU');
      return true;
    case 'copyAsin':
      if (row.asin) void copyText(row.asin, 'ASIN');
      return true;
    case 'openAmazon':
      if (row.asin) {
        openUrl(productPageUrl(row.asin, storeCountryCode(stores, row.storeId))).catch(
          () => void feedback.message.warning('无法打开链接'),
        );
      }
      return true;
    default:
      return false;
  }
}
