import { useRef, useState } from 'react';
import { Alert, App, Button, Input, Modal } from 'antd';
import { modelApi } from '../../../api/model';
import { readClipboardText } from '../../../lib/clipboard';
import { errorMessage } from '../../../lib/command';
import { importAccountInput } from './inputs';
import { importPresetKey, parseProfile, PROFILE_PLACEHOLDER, type ProfileResult } from './profile';

interface Props {
  open: boolean;
  onClose: () => void;
  onImported: () => void;
}

function Recognised({ result }: { result: Extract<ProfileResult, { ok: true }> }) {
  const { account, provider } = result;
  return (
    <Alert
      type="success"
      showIcon
      title={`已识别：${account.name}`}
      description={
        <div className="vl-import-lines">
          <div>
            provider：{provider} → <code>{account.protocol}</code>
          </div>
          <div>
            model：<code>{account.model}</code>（将建为 chat 模型）
          </div>
          {account.endpoint !== undefined && (
            <div>
              endpoint：<code>{account.endpoint}</code>
            </div>
          )}
        </div>
      }
    />
  );
}

/** Creates an account and its chat model from a pasted ai.profile. */
export function ImportDialog({ open, onClose, onImported }: Props) {
  const { message } = App.useApp();
  const [text, setText] = useState('');
  const [importing, setImporting] = useState(false);
  // A second import would create a second account.
  const busy = useRef(false);
  const scratch = useRef<HTMLTextAreaElement>(null);
  const result = parseProfile(text);

  const readClipboard = async () => {
    try {
      const clip = await readClipboardText(scratch.current);
      if (clip.trim() === '') void message.info('剪贴板为空，请手动粘贴');
      else setText(clip);
    } catch {
      void message.info('无法读取剪贴板，请手动粘贴到下方框内');
    }
  };

  const runImport = async () => {
    if (busy.current || !result?.ok) return;
    busy.current = true;
    setImporting(true);
    const { account } = result;
    try {
      const accountId = await modelApi.saveAccount(
        importAccountInput(account, importPresetKey(account.protocol, account.endpoint)),
      );
      const model = account.model.trim();
      if (model !== '') await modelApi.saveModel({ accountId, kind: 'chat', model });
      void message.success(`已导入「${account.name}」`);
      setText('');
      onClose();
      onImported();
    } catch (err) {
      void message.error(errorMessage(err));
    } finally {
      busy.current = false;
      setImporting(false);
    }
  };

  return (
    <Modal
      open={open}
      title="粘贴导入 AI 配置"
      width={560}
      maskClosable={false}
      okText="导入"
      cancelText="取消"
      okButtonProps={{ disabled: !result?.ok, loading: importing }}
      onOk={() => void runImport()}
      onCancel={onClose}
    >
      <div className="vl-import-head">
        <span className="vl-field-note">
          粘贴其它软件导出的 <code>ai.profile</code> JSON，自动识别并创建服务商账号及其模型
        </span>
        <Button type="text" size="small" onClick={() => void readClipboard()}>
          读剪贴板
        </Button>
        <textarea ref={scratch} className="vl-paste-scratch" tabIndex={-1} aria-hidden="true" />
      </div>
      <Input.TextArea
        className="vl-import-text"
        rows={8}
        placeholder={PROFILE_PLACEHOLDER}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      {result && (
        <div className="vl-import-result">
          {result.ok ? <Recognised result={result} /> : <Alert type="error" showIcon title={result.reason} />}
        </div>
      )}
    </Modal>
  );
}
