import { Form, Input, Modal, type FormInstance } from 'antd';
import { submitOnEnter } from '../../lib/keyboard';

export interface GroupValues {
  name: string;
}

interface Props {
  open: boolean;
  /** Owned by the page, so what was typed survives 取消. */
  form: FormInstance<GroupValues>;
  saving: boolean;
  onSave: (values: GroupValues) => void;
  onCancel: () => void;
}

export function NewGroupDialog({ open, form, saving, onSave, onCancel }: Props) {
  const submit = () => {
    form.validateFields().then(onSave, () => undefined);
  };
  return (
    <Modal
      open={open}
      title="新建分组"
      okText="创建"
      cancelText="取消"
      confirmLoading={saving}
      onOk={submit}
      onCancel={onCancel}
      destroyOnHidden
    >
      <Form form={form} layout="vertical" onKeyDown={submitOnEnter(submit)}>
        <Form.Item name="name" label="分组名" rules={[{ required: true, message: '请输入分组名' }]}>
          <Input placeholder="如 北美一组 / 代运营·客户A" />
        </Form.Item>
      </Form>
    </Modal>
  );
}
