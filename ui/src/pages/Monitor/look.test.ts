import { describe, expect, it } from 'vitest';
import type { MonitorAlert } from './api';
import type { Store } from '../../api/types';
import { alertMenuKeys, alertMetaLine, alertTypeLook, countByType, severityLook, statusTag } from './look';

const alert = (over: Partial<MonitorAlert>): MonitorAlert => ({
  id: 'a1',
  storeId: 's1',
  alertType: 'hijack',
  severity: 'warning',
  asin: 'B0X',
  title: '检测到跟卖',
  detail: null,
  status: 'open',
  detectedAt: '2026-06-20 08:00:00',
  ...over,
});

const STORES = [{ id: 's1', displayName: '美国主店', countryCode: 'US' }] as Store[];

describe('severityLook', () => {
  it.each([
    ['critical', '高', 'error'],
    ['high', '高', 'error'],
    ['warning', '中', 'warning'],
    ['medium', '中', 'warning'],
    ['info', '低', 'blue'],
    ['urgent', '低', 'blue'],
    ['', '低', 'blue'],
    ['toString', '低', 'blue'],
  ])('%s shows %s in %s', (severity, text, color) => {
    expect(severityLook(severity)).toEqual({ text, color });
  });
});

describe('alertTypeLook', () => {
  it.each([
    ['hijack', '跟卖', 'var(--danger)', 'userX'],
    ['account_health', '账户健康', 'var(--warning)', 'heartPulse'],
    ['suppressed', 'Listing 压制', 'var(--danger)', 'eyeOff'],
    ['competitor', '竞品降价', 'var(--accent)', 'tag'],
    ['price', '价格', 'var(--accent)', 'tag'],
    ['inventory', '价格', 'var(--accent)', 'tag'],
  ])('%s reads %s', (type, label, color, icon) => {
    expect(alertTypeLook(type)).toMatchObject({ label, color, icon });
  });
});

describe('statusTag', () => {
  it.each([
    ['open', null],
    ['acknowledged', '处理中'],
    ['resolved', '已解决'],
    ['ignored', 'ignored'],
  ])('%s shows %s', (status, tag) => {
    expect(statusTag(status)).toBe(tag);
  });
});

it('counts the five card types and nothing else', () => {
  const alerts = [
    alert({ alertType: 'hijack' }),
    alert({ alertType: 'hijack' }),
    alert({ alertType: 'suppressed' }),
    alert({ alertType: 'inventory' }),
    alert({ alertType: 'constructor' }),
  ];
  expect(countByType(alerts)).toEqual({ hijack: 2, account_health: 0, suppressed: 1, competitor: 0, price: 0 });
  expect(countByType([])).toEqual({ hijack: 0, account_health: 0, suppressed: 0, competitor: 0, price: 0 });
});

describe('alertMetaLine', () => {
  it.each([
    ['a known store with an ASIN', alert({}), '美国主店 · US · B0X · 2026-06-20 08:00:00'],
    ['no ASIN: one separator', alert({ asin: null }), '美国主店 · US · 2026-06-20 08:00:00'],
    ['an empty ASIN counts as none', alert({ asin: '' }), '美国主店 · US · 2026-06-20 08:00:00'],
    ['a deleted store: its raw id', alert({ storeId: 'gone-1' }), 'gone-1 · B0X · 2026-06-20 08:00:00'],
  ])('%s', (_name, a, line) => {
    expect(alertMetaLine(STORES, a)).toBe(line);
  });
});

describe('alertMenuKeys', () => {
  it.each([
    ['open with ASIN', alert({}), ['openCase', 'divider', 'copyTitle', 'copyAsin', 'divider', 'openAmazon']],
    ['open without ASIN', alert({ asin: null }), ['openCase', 'divider', 'copyTitle']],
    ['handled with ASIN', alert({ status: 'acknowledged' }), ['copyTitle', 'copyAsin', 'divider', 'openAmazon']],
    ['ignored without ASIN', alert({ status: 'ignored', asin: null }), ['copyTitle']],
  ])('%s', (_name, a, keys) => {
    expect(alertMenuKeys(a)).toEqual(keys);
  });
});
