import { Form, Input, Modal, Select } from 'antd';
import type { StoreGroup } from '../../api/types';
import { submitOnEnter } from '../../lib/keyboard';
import { STORE_STATUSES, type EditValues } from './stores';

interface Props {
  open: boolean;
  initial: EditValues;
  groups: StoreGroup[];
  saving: boolean;
  onSave: (values: EditValues) => void;
  onCancel: () => void;
}

/** Mounted afresh for each opening, so the form always starts from the chosen store. */
export function EditStoreDialog({ open, initial, groups, saving, onSave, onCancel }: Props) {
  const [form] = Form.useForm<EditValues>();

  const submit = () => {
    form.validateFields().then(onSave, () => undefined);
  };

  return (
    <Modal
      open={open}
      title="编辑店铺"
      okText="保存"
      cancelText="取消"
      confirmLoading={saving}
      onOk={submit}
      onCancel={onCancel}
      destroyOnHidden
    >
      <Form form={form} layout="vertical" initialValues={initial} onKeyDown={submitOnEnter(submit)}>
        <Form.Item name="sellerId" hidden>
          <Input />
        </Form.Item>
        <Form.Item name="marketplaceId" hidden>
          <Input />
        </Form.Item>
        <Form.Item name="sortOrder" hidden>
          <Input />
        </Form.Item>
        <Form.Item name="displayName" label="店铺名" rules={[{ required: true, message: '请输入店铺名' }]}>
          <Input placeholder="如：美国主店" />
        </Form.Item>
        <Form.Item name="groupId" label="分组">
          <Select allowClear placeholder="不分组" options={groups.map((g) => ({ value: g.id, label: g.name }))} />
        </Form.Item>
        <Form.Item name="currency" label="记账币种" rules={[{ required: true }]}>
          <Input placeholder="USD / EUR / JPY" />
        </Form.Item>
        <Form.Item name="status" label="授权状态">
          <Select options={STORE_STATUSES.map((s) => ({ value: s.value, label: s.label }))} />
        </Form.Item>
      </Form>
    </Modal>
  );
}
