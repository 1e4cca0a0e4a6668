import { useState } from 'react';
import { App, Button, Card, Switch } from 'antd';
import { Check } from 'lucide-react';
import { BRIDGE_NAME } from './logic';

/** Display only: the switch and the test button start nothing. */
export function ServiceCard({ activeCount }: { activeCount: number }) {
  const { message } = App.useApp();
  const [on, setOn] = useState(true);
  return (
    <Card size="small" className="vl-mcp-service">
      <div className="vl-mcp-service-row">
        <Switch checked={on} onChange={setOn} aria-label="MCP 服务" />
        <div className="vl-mcp-service-text">
          <div className="vl-mcp-service-title">
            MCP 服务
            <span className="vl-mcp-running">
              <Check size={14} /> 运行中
            </span>
          </div>
          <div className="vl-mcp-small vl-mcp-service-note">
            sidecar：<code className="vl-mcp-code">{BRIDGE_NAME}</code> · 已签发 <b>{activeCount}</b> 个生效 token ·
            纯代理不碰凭据
          </div>
        </div>
        <Button onClick={() => void message.info('连接测试将在 sidecar 启动接入后开放')}>测试连接</Button>
      </div>
    </Card>
  );
}
