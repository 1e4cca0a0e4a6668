import { useState } from 'react';
import { Alert, App, Button, Card, Select } from 'antd';

const APPROVAL_MODES = [
  { value: 'rw', label: '只读放行·写需审批' },
  { value: 'all', label: '全部需审批' },
];

/** The approval mode is local to the page: it sends nothing. */
export function AuditCard({ auditCount }: { auditCount: number }) {
  const { message } = App.useApp();
  const [mode, setMode] = useState('rw');
  return (
    <Card size="small" title="审批与审计" className="vl-mcp-audit">
      <div className="vl-mcp-audit-row">
        <div>
          <div>写操作审批模式</div>
          <div className="vl-mcp-small vl-mcp-secondary">5 分钟无裁决自动拒绝</div>
        </div>
        <Select
          size="small"
          value={mode}
          onChange={setMode}
          options={APPROVAL_MODES}
          style={{ minWidth: 150 }}
          aria-label="写操作审批模式"
        />
      </div>
      <div className="vl-mcp-audit-row">
        <div>
          <div>审计日志</div>
          <div className="vl-mcp-small vl-mcp-secondary vl-mcp-audit-count">
            累计 {auditCount} 次 MCP 调用
          </div>
        </div>
        <Button size="small" onClick={() => void message.info('审计明细页后续开放')}>
          查看
        </Button>
      </div>
      <Alert
        type="info"
        showIcon
        title={
          <span>
            <b>凭据铁律：</b>SP-API 令牌 / LLM Key 永不经 MCP 暴露，输出自动 <code className="vl-mcp-code">[REDACTED]</code>{' '}
            脱敏。
          </span>
        }
      />
    </Card>
  );
}
