import { useRef, useState } from 'react';
import { App, AutoComplete, Input, Modal, Select } from 'antd';
import { modelApi } from '../../../api/model';
import type { ProviderAccount } from '../../../api/types';
import { errorMessage } from '../../../lib/command';
import { submitOnEnter } from '../../../lib/keyboard';
import { modelInput, type ModelForm } from './inputs';
import { MODEL_KINDS, presetOfExtra } from './presets';

interface Props {
  open: boolean;
  account: ProviderAccount;
  onClose: () => void;
  onSaved: () => void;
}

/** Adds a model under an account; the panel has no editing of a model. */
export function ModelDialog({ open, account, onClose, onSaved }: Props) {
  const { message } = App.useApp();
  const [form, setForm] = useState<ModelForm>({ kind: 'chat', model: '', displayName: '' });
  const [saving, setSaving] = useState(false);
  const busy = useRef(false);
  const suggestions = (presetOfExtra(account.extra)?.models ?? []).map((id) => ({ value: id }));
  const set = (patch: Partial<ModelForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = async () => {
    if (busy.current) return;
    if (form.model.trim() === '') {
      void message.warning('请填写模型 id');
      return;
    }
    busy.current = true;
    setSaving(true);
    try {
      await modelApi.saveModel(modelInput(account.id, form));
      void message.success('模型已添加');
      onClose();
      onSaved();
    } catch (err) {
      void message.error(errorMessage(err));
    } finally {
      busy.current = false;
      setSaving(false);
    }
  };

  return (
    <Modal
      open={open}
      title="添加模型"
      maskClosable={false}
      okText="保存"
      cancelText="取消"
      okButtonProps={{ loading: saving }}
      onOk={() => void save()}
      onCancel={onClose}
    >
      <div className="vl-model-form" onKeyDown={submitOnEnter(() => void save())}>
        <label className="vl-field">
          <span className="vl-field-label">能力类型</span>
          <Select className="vl-select-kind" value={form.kind} options={[...MODEL_KINDS]} onChange={(kind: string) => set({ kind })} />
        </label>
        <label className="vl-field">
          <span className="vl-field-label">模型 id（可手填自定义）</span>
          <AutoComplete
            className="vl-input-model"
            style={{ width: '100%' }}
            allowClear
            placeholder="选择或输入模型 id"
            options={suggestions}
            showSearch={{ filterOption: false }}
            value={form.model}
            onChange={(model: string) => set({ model: model ?? '' })}
          />
        </label>
        <label className="vl-field">
          <span className="vl-field-label">展示名（可选）</span>
          <Input
            className="vl-input-display"
            placeholder="便于识别的别名"
            value={form.displayName}
            onChange={(e) => set({ displayName: e.target.value })}
          />
        </label>
      </div>
    </Modal>
  );
}
