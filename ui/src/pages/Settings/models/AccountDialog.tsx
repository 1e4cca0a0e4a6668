import { useRef, useState } from 'react';
import { App, Button, Input, Modal, Select } from 'antd';
import { ExternalLink, KeyRound } from 'lucide-react';
import { modelApi } from '../../../api/model';
import type { ProviderAccount } from '../../../api/types';
import { errorMessage } from '../../../lib/command';
import { submitOnEnter } from '../../../lib/keyboard';
import { openUrl } from '../../../lib/opener';
import { accountInput, applyPreset, editAccountForm, newAccountForm, testConfig, type AccountForm } from './inputs';
import { endpointPlaceholder, findPreset, keyPlaceholder, PRESET_OPTIONS, presetOfExtra } from './presets';

interface Props {
  open: boolean;
  /** The account being edited; none when adding. */
  editing?: ProviderAccount;
  onClose: () => void;
  onSaved: () => void;
}

const PROTOCOLS = [
  { value: 'openai', label: 'OpenAI 兼容（/chat/completions）' },
  { value: 'anthropic', label: 'Anthropic 原生（/v1/messages）' },
];

/** Add or edit a provider account. Mounted anew on each opening, so the form starts fresh. */
export function AccountDialog({ open, editing, onClose, onSaved }: Props) {
  const { message } = App.useApp();
  const [form, setForm] = useState<AccountForm>(() =>
    editing ? editAccountForm(editing, presetOfExtra(editing.extra)?.key) : newAccountForm(),
  );
  const [saving, setSaving] = useState(false);
  const [testing, setTesting] = useState(false);
  // A second click while the save runs must not send a second account.
  const busy = useRef(false);
  const preset = findPreset(form.presetKey);
  const set = (patch: Partial<AccountForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = async () => {
    if (busy.current) return;
    if (form.name.trim() === '') {
      void message.warning('请填写账号名称');
      return;
    }
    busy.current = true;
    setSaving(true);
    try {
      await modelApi.saveAccount(accountInput(form, editing?.id));
      void message.success(editing ? '账号已更新' : '账号已添加');
      onClose();
      onSaved();
    } catch (err) {
      void message.error(errorMessage(err));
    } finally {
      busy.current = false;
      setSaving(false);
    }
  };

  const test = async () => {
    if (form.apiKey.trim() === '') {
      void message.warning('请先填写 API Key 再测试（编辑时如留空保留原 Key，请在保存后于模型行测试）');
      return;
    }
    setTesting(true);
    const hide = message.loading('正在测试连接…', 0);
    try {
      const text = await modelApi.testConfig(testConfig(form));
      hide();
      void message.success(text);
    } catch (err) {
      hide();
      void message.error(errorMessage(err));
    } finally {
      setTesting(false);
    }
  };

  const openKeyPage = (url: string) => {
    openUrl(url).catch(() => void message.warning('无法打开链接，请手动复制到浏览器'));
  };

  return (
    <Modal
      open={open}
      title={editing ? '编辑服务商' : '添加服务商'}
      maskClosable={false}
      onCancel={onClose}
      footer={
        <div className="vl-dialog-footer">
          <Button loading={testing} onClick={() => void test()}>
            测试连接
          </Button>
          <span className="vl-dialog-footer-right">
            <Button onClick={onClose}>取消</Button>
            <Button type="primary" loading={saving} onClick={() => void save()}>
              保存
            </Button>
          </span>
        </div>
      }
    >
      <div className="vl-model-form" onKeyDown={submitOnEnter(() => void save())}>
        <label className="vl-field">
          <span className="vl-field-label">预设服务商</span>
          <Select
            className="vl-select-preset"
            style={{ width: '100%' }}
            showSearch={{ optionFilterProp: 'label' }}
            virtual={false}
            value={form.presetKey}
            options={PRESET_OPTIONS}
            onChange={(key: string) => setForm((f) => applyPreset(f, key))}
          />
        </label>
        <label className="vl-field">
          <span className="vl-field-label">账号名称</span>
          <Input
            className="vl-input-name"
            placeholder="如：DeepSeek 官方"
            value={form.name}
            onChange={(e) => set({ name: e.target.value })}
          />
        </label>
        <label className="vl-field">
          <span className="vl-field-label">协议</span>
          <Select
            className="vl-select-protocol"
            value={form.protocol}
            options={PROTOCOLS}
            onChange={(protocol: string) => set({ protocol })}
          />
        </label>
        <label className="vl-field">
          <span className="vl-field-label">接口地址（Base URL）</span>
          <Input
            className="vl-input-endpoint"
            placeholder={endpointPlaceholder(form.protocol)}
            value={form.endpoint}
            onChange={(e) => set({ endpoint: e.target.value })}
          />
        </label>
        <div className="vl-field">
          <span className="vl-field-label vl-field-label-row">
            API Key
            {preset?.keyPage && (
              <a
                className="vl-key-link"
                href={preset.keyPage}
                target="_blank"
                rel="noreferrer"
                onClick={(e) => {
                  e.preventDefault();
                  openKeyPage(preset.keyPage!);
                }}
              >
                获取 Key <ExternalLink size={11} />
              </a>
            )}
          </span>
          <Input.Password
            className="vl-input-key"
            autoComplete="off"
            placeholder={editing ? '留空 = 保留原 Key' : keyPlaceholder(form.protocol)}
            value={form.apiKey}
            onChange={(e) => set({ apiKey: e.target.value })}
          />
          <span className="vl-field-note">
            <KeyRound size={11} /> Key 经本地加密存储，不上云、不写入明文
          </span>
        </div>
      </div>
    </Modal>
  );
}
