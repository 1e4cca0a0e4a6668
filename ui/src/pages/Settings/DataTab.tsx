import { useEffect, useState } from 'react';
import { DeleteOutlined, HistoryOutlined } from '@ant-design/icons';
import { App, Button, Card, Select, Tooltip } from 'antd';
import { demoApi } from '../../api/demo';
import { errorMessage } from '../../lib/command';
import { notifyStoresChanged } from '../../lib/events';
import { openFolderDialog } from '../../lib/ipc';
import { destructiveConfirm } from '../../lib/keyboard';
import { backupApi } from './api';
import { BackupList } from './BackupList';
import {
  DEFAULT_DIR_TEXT,
  DEMO_LOADED_TEXT,
  DEMO_NOT_LOADED_TEXT,
  deleteConfirmContent,
  integrityOutcome,
  restoreConfirmContent,
} from './data';
import { SettingRow } from './SettingRow';
import type { DataState } from './useDataState';

const FREQUENCIES = [
  { value: '30m', label: '每 30 分钟' },
  { value: '1h', label: '每小时' },
  { value: '1d', label: '每天' },
  { value: 'manual', label: '手动' },
];

export function DataTab({ data }: { data: DataState }) {
  const { message, modal } = App.useApp();
  const [frequency, setFrequency] = useState('manual');
  const [backingUp, setBackingUp] = useState(false);
  const [checking, setChecking] = useState(false);
  const [changingDir, setChangingDir] = useState(false);
  const [clearing, setClearing] = useState(false);
  const { load } = data;

  // Every time the tab becomes active.
  useEffect(() => load(), [load]);

  const fail = (err: unknown) => void message.error(errorMessage(err));

  const backupNow = async () => {
    setBackingUp(true);
    try {
      const path = await backupApi.backup();
      void message.success(`已生成加密备份：${path}`);
      await data.reloadBackups();
    } catch (err) {
      fail(err);
    } finally {
      setBackingUp(false);
    }
  };

  const checkIntegrity = async () => {
    setChecking(true);
    try {
      const outcome = integrityOutcome(await backupApi.integrityCheck());
      if (outcome.ok) void message.success('数据库完整性正常');
      else modal.warning({ title: outcome.title, content: outcome.content });
    } catch (err) {
      fail(err);
    } finally {
      setChecking(false);
    }
  };

  const changeDir = async () => {
    setChangingDir(true);
    try {
      const chosen = await openFolderDialog({ title: '选择备份保存位置', defaultPath: data.backupDir || undefined });
      if (typeof chosen !== 'string') return; // cancelled
      data.setBackupDir(await backupApi.setDir(chosen));
      void message.success('备份位置已更新');
      await data.reloadBackups();
    } catch (err) {
      fail(err);
    } finally {
      setChangingDir(false);
    }
  };

  const resetDir = async () => {
    setChangingDir(true);
    try {
      data.setBackupDir(await backupApi.resetDir());
      void message.success('已恢复默认备份位置');
      await data.reloadBackups();
    } catch (err) {
      fail(err);
    } finally {
      setChangingDir(false);
    }
  };

  const restore = (b: (typeof data.backups)[number]) => {
    modal.confirm(destructiveConfirm({
      title: '从备份恢复？',
      icon: <HistoryOutlined style={{ color: 'var(--warning)' }} />,
      content: restoreConfirmContent(b),
      okText: '恢复并提示重启',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        try {
          await backupApi.restore(b.path);
          modal.success({ title: '恢复已就绪', content: '备份已通过完整性校验并暂存，请重启应用以完成恢复。' });
        } catch (err) {
          fail(err);
        }
      },
    }));
  };

  const remove = (b: (typeof data.backups)[number]) => {
    modal.confirm(destructiveConfirm({
      title: '删除该备份？',
      icon: <DeleteOutlined style={{ color: 'var(--danger)' }} />,
      content: deleteConfirmContent(b),
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        try {
          await backupApi.delete(b.name);
          void message.success('备份已删除');
          await data.reloadBackups();
        } catch (err) {
          fail(err);
        }
      },
    }));
  };

  const clearDemo = () => {
    modal.confirm(destructiveConfirm({
      title: '清除演示数据？',
      icon: <DeleteOutlined style={{ color: 'var(--danger)' }} />,
      content: '将删除全部演示店铺及其样例数据（不影响真实授权店铺）。',
      okText: '清除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        setClearing(true);
        try {
          await demoApi.clear();
          data.setDemoLoaded(false);
          void message.success('演示数据已清除');
          notifyStoresChanged();
        } catch (err) {
          fail(err);
        } finally {
          setClearing(false);
        }
      },
    }));
  };

  return (
    <Card size="small" title="数据与同步">
      <SettingRow title="自动同步频率" description="后台拉取各店铺 SP-API 数据（待接入 · T44）">
        <Select className="vl-select-frequency" style={{ minWidth: 140 }} value={frequency} options={FREQUENCIES} onChange={setFrequency} />
      </SettingRow>
      <SettingRow
        title="加密备份"
        description="全库快照 · AES-256 设备绑定，备份文件外泄也无法解密；换机需在新机重新授权"
      >
        <Button loading={backingUp} onClick={() => void backupNow()}>
          立即备份
        </Button>
        <Button loading={checking} onClick={() => void checkIntegrity()}>
          完整性检测
        </Button>
      </SettingRow>
      <SettingRow
        title="备份位置"
        description={
          <Tooltip title={data.backupDir || undefined}>
            <div className="vl-backup-dir">{data.backupDir || DEFAULT_DIR_TEXT}</div>
          </Tooltip>
        }
      >
        <Button loading={changingDir} onClick={() => void changeDir()}>
          更改位置
        </Button>
        <Button type="text" size="small" disabled={changingDir} onClick={() => void resetDir()}>
          恢复默认
        </Button>
      </SettingRow>
      <div className="vl-backup-heading">本地备份</div>
      <BackupList backups={data.backups} onRestore={restore} onDelete={remove} />
      <SettingRow title="演示数据" description={data.demoLoaded ? DEMO_LOADED_TEXT : DEMO_NOT_LOADED_TEXT}>
        <Button danger disabled={!data.demoLoaded} loading={clearing} onClick={clearDemo}>
          清除演示数据
        </Button>
      </SettingRow>
    </Card>
  );
}
