import { Button } from 'antd';
import type { BackupInfo } from './api';
import { backupMeta, NO_BACKUPS_TEXT } from './data';

interface Props {
  backups: BackupInfo[];
  onRestore: (b: BackupInfo) => void;
  onDelete: (b: BackupInfo) => void;
}

/** The backups as received (newest first), each with restore and delete. */
export function BackupList({ backups, onRestore, onDelete }: Props) {
  if (backups.length === 0) return <div className="vl-backup-empty">{NO_BACKUPS_TEXT}</div>;
  return (
    <div className="vl-backup-list">
      {backups.map((b) => (
        <div key={b.path} className="vl-backup-item">
          <div className="vl-backup-text">
            <div className="vl-backup-name">{b.name}</div>
            <div className="vl-backup-meta">{backupMeta(b)}</div>
          </div>
          <div className="vl-backup-actions">
            <Button size="small" onClick={() => onRestore(b)}>
              恢复
            </Button>
            <Button size="small" danger onClick={() => onDelete(b)}>
              删除
            </Button>
          </div>
        </div>
      ))}
    </div>
  );
}
