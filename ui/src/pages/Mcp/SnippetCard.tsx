import { Button, Card } from 'antd';
import { copyText } from '../../components/ContextMenu';

export function SnippetCard({ snippet }: { snippet: string }) {
  return (
    <Card
      size="small"
      title="手动接入（stdio）"
      extra={
        <Button size="small" onClick={() => void copyText(snippet)}>
          复制
        </Button>
      }
      className="vl-mcp-snippet-card"
    >
      <div className="vl-mcp-snippet-lead">
        未列出的客户端，把以下片段加进其 <code className="vl-mcp-code">.mcp.json</code>（仅 stdio，无需端口/URL）：
      </div>
      <pre className="vl-mcp-snippet">{snippet}</pre>
    </Card>
  );
}
