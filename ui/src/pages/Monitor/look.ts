// How an alert reads on the monitor page: its type, severity and status, the
// per-type counts of the cards, the store line under its title and the keys
// of its row menu.
import type { Store } from '../../api/types';
import type { MonitorAlert } from './api';

export type TypeIcon = 'userX' | 'heartPulse' | 'eyeOff' | 'tag';

export interface AlertTypeLook {
  type: string;
  label: string;
  color: string;
  icon: TypeIcon;
}

/** The five known types, in the order of the cards. */
export const ALERT_TYPES: readonly AlertTypeLook[] = [
  { type: 'hijack', label: '跟卖', color: 'var(--danger)', icon: 'userX' },
  { type: 'account_health', label: '账户健康', color: 'var(--warning)', icon: 'heartPulse' },
  { type: 'suppressed', label: 'Listing 压制', color: 'var(--danger)', icon: 'eyeOff' },
  { type: 'competitor', label: '竞品降价', color: 'var(--accent)', icon: 'tag' },
  { type: 'price', label: '价格', color: 'var(--accent)', icon: 'tag' },
];

const PRICE = ALERT_TYPES[4];

/** Types outside the table are drawn like "price". */
export function alertTypeLook(alertType: string): AlertTypeLook {
  return ALERT_TYPES.find((t) => t.type === alertType) ?? PRICE;
}

export interface SeverityLook {
  text: string;
  color: 'error' | 'warning' | 'blue';
}

const HIGH: SeverityLook = { text: '高', color: 'error' };
const MEDIUM: SeverityLook = { text: '中', color: 'warning' };
const LOW: SeverityLook = { text: '低', color: 'blue' };

// The demo data writes "high" and "medium"; they read like "critical" and
// "warning" rather than falling through to "低".
const SEVERITIES: Record<string, SeverityLook> = {
  critical: HIGH,
  high: HIGH,
  warning: MEDIUM,
  medium: MEDIUM,
  info: LOW,
};

export function severityLook(severity: string): SeverityLook {
  return Object.hasOwn(SEVERITIES, severity) ? SEVERITIES[severity] : LOW;
}

/** "open" gets the "处理" button; every other status a plain tag. */
export function statusTag(status: string): string | null {
  switch (status) {
    case 'open':
      return null;
    case 'acknowledged':
      return '处理中';
    case 'resolved':
      return '已解决';
    default:
      return status;
  }
}

/** Number of loaded alerts per card type; other types count nowhere. */
export function countByType(alerts: readonly MonitorAlert[]): Record<string, number> {
  const counts: Record<string, number> = Object.fromEntries(ALERT_TYPES.map((t) => [t.type, 0]));
  for (const a of alerts) {
    if (Object.hasOwn(counts, a.alertType)) counts[a.alertType] += 1;
  }
  return counts;
}

/** "name · US", or the raw store id when the store is not in the list. */
export function alertStoreLabel(stores: readonly Store[], storeId: string): string {
  const store = stores.find((s) => s.id === storeId);
  return store ? `${store.displayName} · ${store.countryCode}` : storeId;
}

/** The small line under an alert's title: store, ASIN when it has one, time as stored. */
export function alertMetaLine(stores: readonly Store[], alert: MonitorAlert): string {
  const parts = [alertStoreLabel(stores, alert.storeId)];
  if (alert.asin) parts.push(alert.asin);
  parts.push(alert.detectedAt);
  return parts.join(' · ');
}

export type AlertMenuKey = 'openCase' | 'copyTitle' | 'copyAsin' | 'openAmazon' | 'divider';

export function alertMenuKeys(alert: MonitorAlert): AlertMenuKey[] {
  const keys: AlertMenuKey[] = [];
  if (alert.status === 'open') keys.push('openCase', 'divider');
  keys.push('copyTitle');
  if (alert.asin) keys.push('copyAsin', 'divider', 'openAmazon');
  return keys;
}
