import { useCallback, useEffect, useState } from 'react';
import { DeleteOutlined } from '@ant-design/icons';
import { App, Button, Empty, Spin, Tooltip } from 'antd';
import { modelApi } from '../../../api/model';
import type { AiModel, ProviderAccount } from '../../../api/types';
import { errorMessage } from '../../../lib/command';
import { destructiveConfirm } from '../../../lib/keyboard';
import { modelStore } from '../../../stores/model';
import { AccountCard } from './AccountCard';
import { AccountDialog } from './AccountDialog';
import { ImportDialog } from './ImportDialog';
import { ModelDialog } from './ModelDialog';
import { kindLabel } from './presets';

// Dialogs are mounted anew on every opening (the session number is their key).
interface AccountDialogState {
  open: boolean;
  session: number;
  editing?: ProviderAccount;
}

/** Provider accounts and their models: the content of the model configuration tab. */
export function ModelPanel() {
  const { message, modal } = App.useApp();
  const accounts = modelStore((s) => s.accounts);
  const models = modelStore((s) => s.models);
  const loading = modelStore((s) => s.loading);
  const [accountDialog, setAccountDialog] = useState<AccountDialogState>({ open: false, session: 0 });
  const [modelDialog, setModelDialog] = useState<{ open: boolean; session: number; account?: ProviderAccount }>({ open: false, session: 0 });
  const [importDialog, setImportDialog] = useState({ open: false, session: 0 });
  const [testingModel, setTestingModel] = useState<string>();

  const fail = useCallback((err: unknown) => void message.error(errorMessage(err)), [message]);
  const refresh = useCallback(() => modelStore.getState().refresh().catch(fail), [fail]);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const openAccount = (editing?: ProviderAccount) =>
    setAccountDialog((d) => ({ open: true, session: d.session + 1, editing }));
  const openModel = (account: ProviderAccount) => setModelDialog((d) => ({ open: true, session: d.session + 1, account }));

  const deleteAccount = (account: ProviderAccount) => {
    modal.confirm(destructiveConfirm({
      title: `删除服务商「${account.name}」？`,
      icon: <DeleteOutlined style={{ color: 'var(--danger)' }} />,
      content: '将同时删除该账号下的全部模型，且清除其加密 Key，操作不可撤销。',
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        try {
          await modelApi.deleteAccount(account.id);
          void message.success('已删除');
          void refresh();
        } catch (err) {
          fail(err);
        }
      },
    }));
  };

  const deleteModel = (model: AiModel) => {
    modal.confirm(destructiveConfirm({
      title: `删除模型「${model.model}」？`,
      icon: <DeleteOutlined style={{ color: 'var(--danger)' }} />,
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        try {
          await modelApi.deleteModel(model.id);
          void refresh();
        } catch (err) {
          fail(err);
        }
      },
    }));
  };

  const toggleEnabled = async (model: AiModel) => {
    try {
      await modelApi.setModelEnabled(model.id, !model.enabled);
      void refresh();
    } catch (err) {
      fail(err);
    }
  };

  const makeDefault = async (model: AiModel) => {
    try {
      await modelApi.setDefaultModel(model.id);
      void message.success(`已设为「${kindLabel(model.kind)}」默认模型`);
      void refresh();
    } catch (err) {
      fail(err);
    }
  };

  const testModel = async (model: AiModel) => {
    setTestingModel(model.id);
    const hide = message.loading(`正在测试「${model.model}」…`, 0);
    try {
      const text = await modelApi.testConnection(model.id);
      hide();
      void message.success(text);
    } catch (err) {
      hide();
      fail(err);
    } finally {
      setTestingModel(undefined);
    }
  };

  return (
    <div className="vl-model-panel">
      <div className="vl-model-toolbar">
        <span className="vl-field-note">自带 Key，本地直连、软件不中转；Key 本地加密存储，绝不回显明文</span>
        <span className="vl-model-toolbar-actions">
          <Tooltip title="粘贴其它软件导出的 ai.profile 配置一键导入">
            <Button size="small" onClick={() => setImportDialog((d) => ({ open: true, session: d.session + 1 }))}>
              粘贴导入
            </Button>
          </Tooltip>
          <Button size="small" type="primary" onClick={() => openAccount()}>
            添加服务商
          </Button>
        </span>
      </div>
      <Spin spinning={loading}>
        {accounts.length === 0 ? (
          <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="还没有配置服务商，点右上「添加服务商」开始" />
        ) : (
          <div className="vl-account-list">
            {accounts.map((a) => (
              <AccountCard
                key={a.id}
                account={a}
                models={models.filter((m) => m.accountId === a.id)}
                testingModel={testingModel}
                onAddModel={() => openModel(a)}
                onEdit={() => openAccount(a)}
                onDelete={() => deleteAccount(a)}
                onTestModel={(m) => void testModel(m)}
                onMakeDefault={(m) => void makeDefault(m)}
                onToggleEnabled={(m) => void toggleEnabled(m)}
                onDeleteModel={deleteModel}
              />
            ))}
          </div>
        )}
      </Spin>
      <AccountDialog
        key={`account-${accountDialog.session}`}
        open={accountDialog.open}
        editing={accountDialog.editing}
        onClose={() => setAccountDialog((d) => ({ ...d, open: false }))}
        onSaved={() => void refresh()}
      />
      {modelDialog.account && (
        <ModelDialog
          key={`model-${modelDialog.session}`}
          open={modelDialog.open}
          account={modelDialog.account}
          onClose={() => setModelDialog((d) => ({ ...d, open: false }))}
          onSaved={() => void refresh()}
        />
      )}
      <ImportDialog
        key={`import-${importDialog.session}`}
        open={importDialog.open}
        onClose={() => setImportDialog((d) => ({ ...d, open: false }))}
        onImported={() => void refresh()}
      />
    </div>
  );
}
