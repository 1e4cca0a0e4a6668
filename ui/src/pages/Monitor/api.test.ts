import { afterEach, expect, it } from 'vitest';
import { installShell } from '../../test/shell';
import { monitorApi } from './api';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => shell?.uninstall());

// What each operation puts on the wire: arguments not given are absent.
it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
  ['listAlerts()', () => monitorApi.listAlerts(), 'list_alerts', {}],
  ['listAlerts(store, status)', () => monitorApi.listAlerts('s1', 'open'), 'list_alerts', { storeId: 's1', status: 'open' }],
  ['setAlertStatus', () => monitorApi.setAlertStatus('a1', 'ignored'), 'set_alert_status', { id: 'a1', status: 'ignored' }],
  ['openCase(id)', () => monitorApi.openCase('a1'), 'open_alert_case', { alertId: 'a1' }],
  ['openCase(id, who, due)', () => monitorApi.openCase('a1', 'amy', '2026-07-01'), 'open_alert_case', { alertId: 'a1', assignee: 'amy', dueDate: '2026-07-01' }],
  ['listCases()', () => monitorApi.listCases(), 'list_alert_cases', {}],
  ['advanceCase takes only its three fields', () => monitorApi.advanceCase('c1', { evidence: 'e', other: 'x' } as never), 'advance_alert_case', { id: 'c1', evidence: 'e' }],
  ['closeCase', () => monitorApi.closeCase('c1', 'done'), 'close_alert_case', { id: 'c1', resolution: 'done' }],
])('monitorApi.%s', async (_name, call, cmd, args) => {
  shell = installShell({ [cmd]: () => null });
  await call();
  expect(shell.calls).toEqual([{ cmd, args }]);
});
