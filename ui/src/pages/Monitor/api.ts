import { invoke } from '../../lib/command';

export interface MonitorAlert {
  id: string;
  storeId: string;
  alertType: string;
  severity: string;
  asin: string | null;
  title: string;
  detail: string | null;
  status: string;
  detectedAt: string;
}

export interface AlertCase {
  id: string;
  alertId: string;
  storeId: string;
  stage: string;
  assignee: string | null;
  dueDate: string | null;
  evidence: string | null;
  appealDraft: string | null;
  resolution: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface AlertCaseFields {
  evidence?: string;
  appealDraft?: string;
  resolution?: string;
}

// Arguments not given are left out of the call.
export const monitorApi = {
  listAlerts: (storeId?: string, status?: string) => invoke<MonitorAlert[]>('list_alerts', { storeId, status }),
  setAlertStatus: (id: string, status: string) => invoke<null>('set_alert_status', { id, status }),
  openCase: (alertId: string, assignee?: string, dueDate?: string) =>
    invoke<string>('open_alert_case', { alertId, assignee, dueDate }),
  listCases: (storeId?: string) => invoke<AlertCase[]>('list_alert_cases', { storeId }),
  advanceCase: (id: string, fields: AlertCaseFields = {}) =>
    invoke<string>('advance_alert_case', {
      id,
      evidence: fields.evidence,
      appealDraft: fields.appealDraft,
      resolution: fields.resolution,
    }),
  closeCase: (id: string, resolution?: string) => invoke<null>('close_alert_case', { id, resolution }),
};
