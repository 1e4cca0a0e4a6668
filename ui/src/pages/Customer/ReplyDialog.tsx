import { Button, Input, Modal } from 'antd';
import { Sparkles } from 'lucide-react';
import type { BuyerMessage } from './api';
import { DASH } from '../../lib/format';
import { isSent } from './logic';

interface Props {
  target?: BuyerMessage;
  text: string;
  onText: (text: string) => void;
  generating: boolean;
  sending: boolean;
  onGenerate: () => void;
  onSend: () => void;
  onClose: () => void;
}

export function ReplyDialog({ target, text, onText, generating, sending, onGenerate, onSend, onClose }: Props) {
  return (
    <Modal
      title="回复买家"
      className="vl-customer-reply-dialog"
      width={620}
      open={!!target}
      onCancel={onClose}
      destroyOnHidden
      footer={[
        <Button key="cancel" onClick={onClose}>
          取消
        </Button>,
        <Button key="send" type="primary" loading={sending} onClick={onSend}>
          {target && isSent(target) ? '重新发送' : '发送回复'}
        </Button>,
      ]}
    >
      {target && (
        <div className="vl-customer-reply">
          <div className="vl-customer-reply-message">
            <div className="vl-customer-reply-head">
              {target.buyer || '买家'} · {target.subject || '（无主题）'}
            </div>
            <div className="vl-customer-reply-body selectable">{target.body || DASH}</div>
          </div>
          <div className="vl-customer-reply-label">
            <span>回复内容</span>
            <Button size="small" icon={<Sparkles size={14} />} loading={generating} onClick={onGenerate}>
              AI 起草
            </Button>
          </div>
          <Input.TextArea
            rows={5}
            value={text}
            onChange={(e) => onText(e.target.value)}
            placeholder="手动填写或点「AI 起草」，发送前请人工确认文案"
          />
          <div className="vl-customer-reply-note">
            AI 起草需在「设置 → 模型配置」配置 LLM Key（送 LLM 前正文脱敏）；实际发送经 SP-API 消息接口（待接入）
          </div>
        </div>
      )}
    </Modal>
  );
}
