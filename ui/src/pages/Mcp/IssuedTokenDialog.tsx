import { Alert, Button, Modal } from 'antd';
import { Copy } from 'lucide-react';
import { copyText } from '../../components/ContextMenu';
import type { IssuedToken } from './api';

/**
 * Shows the plain token once. Closing drops it from the page, and the
 * dialog's content goes with it.
 */
export function IssuedTokenDialog({ issued, onClose }: { issued: IssuedToken | null; onClose: () => void }) {
  return (
    <Modal
      title="Token 已签发"
      rootClassName="vl-mcp-issued-dialog"
      open={issued !== null}
      okText="我已保存"
      onOk={onClose}
      onCancel={onClose}
      cancelButtonProps={{ style: { display: 'none' } }}
      mask={{ closable: false }}
      // Only 我已保存 and the close icon drop the token; Escape would lose it.
      keyboard={false}
      destroyOnHidden
    >
      {issued && (
        <div className="vl-mcp-issued">
          <Alert type="warning" showIcon title="此明文仅展示一次，请立即复制保存。关闭后将无法再次查看。" />
          <div className="vl-mcp-small vl-mcp-secondary vl-mcp-issued-name">{issued.name}</div>
          <div className="vl-mcp-issued-token">
            <code className="vl-mcp-code vl-mcp-token-text">{issued.token}</code>
            <Button
              size="small"
              type="text"
              icon={<Copy size={14} />}
              aria-label="复制 token"
              onClick={() => void copyText(issued.token, ' token')}
            />
          </div>
        </div>
      )}
    </Modal>
  );
}
