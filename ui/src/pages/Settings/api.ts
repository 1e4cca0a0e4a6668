import { invoke } from '../../lib/command';

/** One backup file of the backup folder. */
export interface BackupInfo {
  name: string;
  path: string;
  sizeBytes: number;
  modifiedAt: string;
}

// Each operation calls one command with exactly these keys.
export const backupApi = {
  backup: (name?: string) => invoke<string>('backup_database', { name }),
  list: () => invoke<BackupInfo[]>('list_backups'),
  integrityCheck: () => invoke<string>('db_integrity_check'),
  restore: (backupPath: string) => invoke<string>('restore_database', { backupPath }),
  delete: (name: string) => invoke<null>('delete_backup', { name }),
  getDir: () => invoke<string>('get_backup_dir'),
  setDir: (dir: string) => invoke<string>('set_backup_dir', { dir }),
  resetDir: () => invoke<string>('reset_backup_dir'),
};
