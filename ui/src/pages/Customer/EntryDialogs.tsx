import { Input, Modal, Rate } from 'antd';
import { submitOnEnter } from '../../lib/keyboard';
import type { MessageForm, ReviewForm } from './logic';

interface DialogProps<F> {
  open: boolean;
  form: F;
  onForm: (form: F) => void;
  saving: boolean;
  onOk: () => void;
  onCancel: () => void;
}

export function ReviewDialog({ open, form, onForm, saving, onOk, onCancel }: DialogProps<ReviewForm>) {
  const set = (patch: Partial<ReviewForm>) => onForm({ ...form, ...patch });
  return (
    <Modal title="录入差评" className="vl-customer-review-dialog" open={open} okText="录入" confirmLoading={saving} onOk={onOk} onCancel={onCancel}>
      <div className="vl-customer-form" onKeyDown={submitOnEnter(onOk)}>
        <Input placeholder="ASIN" value={form.asin} onChange={(e) => set({ asin: e.target.value })} />
        <div className="vl-customer-rating">
          <span>评分</span>
          <Rate value={form.rating} onChange={(rating) => set({ rating })} />
        </div>
        <Input placeholder="标题" value={form.title} onChange={(e) => set({ title: e.target.value })} />
        <Input.TextArea rows={3} placeholder="评价正文" value={form.body} onChange={(e) => set({ body: e.target.value })} />
        <Input
          placeholder="评价人（将自动脱敏）"
          value={form.reviewer}
          onChange={(e) => set({ reviewer: e.target.value })}
        />
      </div>
    </Modal>
  );
}

export function MessageDialog({ open, form, onForm, saving, onOk, onCancel }: DialogProps<MessageForm>) {
  const set = (patch: Partial<MessageForm>) => onForm({ ...form, ...patch });
  return (
    <Modal title="录入买家消息" className="vl-customer-message-dialog" open={open} okText="录入" confirmLoading={saving} onOk={onOk} onCancel={onCancel}>
      <div className="vl-customer-form" onKeyDown={submitOnEnter(onOk)}>
        <Input
          placeholder="买家（将自动脱敏，可填姓名/邮箱）"
          value={form.buyer}
          onChange={(e) => set({ buyer: e.target.value })}
        />
        <Input placeholder="订单号（可选）" value={form.orderId} onChange={(e) => set({ orderId: e.target.value })} />
        <Input placeholder="主题" value={form.subject} onChange={(e) => set({ subject: e.target.value })} />
        <Input.TextArea rows={3} placeholder="消息正文" value={form.body} onChange={(e) => set({ body: e.target.value })} />
      </div>
    </Modal>
  );
}
