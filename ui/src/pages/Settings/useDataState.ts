import { useCallback, useMemo, useState } from 'react';
import { demoApi } from '../../api/demo';
import { backupApi, type BackupInfo } from './api';

// The data tab's values live with the page, not the tab: a load that fails
// on tab entry keeps what was shown before.
export function useDataState() {
  const [backups, setBackups] = useState<BackupInfo[]>([]);
  const [backupDir, setBackupDir] = useState('');
  const [demoLoaded, setDemoLoaded] = useState(false);

  /** The three loads of tab entry, each on its own; failures are silent. */
  const load = useCallback(() => {
    backupApi.list().then(setBackups, () => undefined);
    backupApi.getDir().then(setBackupDir, () => undefined);
    demoApi.isSeeded().then(setDemoLoaded, () => undefined);
  }, []);

  /** A fresh list after a change; the caller reports a failure. */
  const reloadBackups = useCallback(async () => setBackups(await backupApi.list()), []);

  return useMemo(
    () => ({ backups, backupDir, demoLoaded, load, reloadBackups, setBackupDir, setDemoLoaded }),
    [backups, backupDir, demoLoaded, load, reloadBackups],
  );
}

export type DataState = ReturnType<typeof useDataState>;
