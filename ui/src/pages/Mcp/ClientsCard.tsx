import { Button, Card, Tag } from 'antd';
import { MCP_CLIENTS } from './clients';

export function ClientsCard({ onConnect }: { onConnect: (clientName: string) => void }) {
  return (
    <Card size="small" title="客户端一键接入" extra="Claude Code / Codex 为多实例客户端，逐实例发现、各发独立 token">
      <div className="vl-mcp-clients">
        {MCP_CLIENTS.map((c) => (
          <div key={c.name} className="vl-mcp-client" data-client={c.name}>
            <div className="vl-mcp-client-tile" style={{ background: `${c.color}1a` }}>
              {c.icon(c.color)}
            </div>
            <div className="vl-mcp-client-text">
              <div className="vl-mcp-client-name">
                {c.name}
                {c.multiInstance && (
                  <Tag color="blue" className="vl-mcp-multi">
                    多实例
                  </Tag>
                )}
              </div>
              <div className="vl-mcp-client-path">{c.configPath}</div>
            </div>
            <Button type="primary" size="small" onClick={() => onConnect(c.name)}>
              接入
            </Button>
          </div>
        ))}
      </div>
      <div className="vl-mcp-footnote">
        说明：多实例客户端按配置路径逐实例发现将在后续版本开放；目前请为每个实例分别点「接入」签发独立 token。
      </div>
    </Card>
  );
}
