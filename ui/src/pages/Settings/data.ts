// Texts and decisions of the data tab, kept apart from the components.
import { formatSize } from '../../lib/format';
import type { BackupInfo } from './api';

export const NO_BACKUPS_TEXT = '暂无备份，点「立即备份」生成第一个加密快照';
export const DEFAULT_DIR_TEXT = '默认位置（应用数据目录）';
export const DEMO_LOADED_TEXT = '已载入演示店铺及样例数据；接入真实店铺前建议清除';
export const DEMO_NOT_LOADED_TEXT = '未载入。可在「店铺中心」空态一键载入，先体验全站再接入真实店铺';

/** "2026-01-31 14:05:09 · 1.2 MB" under a backup's name. */
export function backupMeta(b: BackupInfo): string {
  return `${b.modifiedAt} · ${formatSize(b.sizeBytes)}`;
}

export type IntegrityOutcome = { ok: true } | { ok: false; title: string; content: string };

/** Only the exact text "ok" is a sound database; anything else is the check's first finding. */
export function integrityOutcome(result: string): IntegrityOutcome {
  if (result === 'ok') return { ok: true };
  return {
    ok: false,
    title: '检测到数据库异常',
    content: `完整性检查返回：${result}。建议用最近一次备份恢复。`,
  };
}

export const restoreConfirmContent = (b: BackupInfo) =>
  `将用备份「${b.name}」（${b.modifiedAt}）覆盖当前数据。恢复在重启后生效，当前数据将被替换，请确认。`;

export const deleteConfirmContent = (b: BackupInfo) =>
  `将永久删除备份「${b.name}」（${b.modifiedAt}），此操作不可撤销。`;
