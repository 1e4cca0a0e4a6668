import { Form, Input, Modal, Select, type FormInstance } from 'antd';
import { submitOnEnter } from '../../lib/keyboard';
import type { Capability } from './api';
import { capabilityOptionLabel } from './logic';

export interface IssueFormValues {
  name?: string;
  capabilities?: string[];
  storeScope?: string;
}

interface Props {
  open: boolean;
  form: FormInstance<IssueFormValues>;
  capabilities: Capability[];
  issuing: boolean;
  onIssue: () => void;
  onCancel: () => void;
}

/** Rendered from the start and kept when closed, so typed values survive a cancel. */
export function IssueDialog({ open, form, capabilities, issuing, onIssue, onCancel }: Props) {
  return (
    <Modal
      title="签发 Scoped Token"
      rootClassName="vl-mcp-issue-dialog"
      open={open}
      okText="签发"
      cancelText="取消"
      onOk={onIssue}
      onCancel={onCancel}
      confirmLoading={issuing}
      mask={{ closable: false }}
      forceRender
    >
      <Form form={form} layout="vertical" requiredMark onKeyDown={submitOnEnter(onIssue)}>
        <Form.Item name="name" label="名称" rules={[{ required: true, message: '请输入 token 名称' }]}>
          <Input placeholder="如 Claude Code #1" />
        </Form.Item>
        <Form.Item
          name="capabilities"
          label="授予能力"
          rules={[{ required: true, type: 'array', min: 1, message: '至少选一项能力' }]}
        >
          <Select
            mode="multiple"
            placeholder="选择授予的能力"
            options={capabilities.map((c) => ({ value: c.key, label: capabilityOptionLabel(c) }))}
          />
        </Form.Item>
        <Form.Item name="storeScope" label="店铺 scope（可选，逗号分隔 store_id；留空=全部店铺）">
          <Input placeholder="store-1, store-2" />
        </Form.Item>
      </Form>
    </Modal>
  );
}
