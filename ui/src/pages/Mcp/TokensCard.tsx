import { Button, Card, Table, Tag } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { DestructivePopconfirm } from '../../components/DestructivePopconfirm';
import type { McpToken } from './api';
import { tokenSubtitle } from './logic';

interface Props {
  tokens: McpToken[];
  loading: boolean;
  onIssue: () => void;
  onRevoke: (id: string) => Promise<void>;
}

export function TokensCard({ tokens, loading, onIssue, onRevoke }: Props) {
  const columns: ColumnsType<McpToken> = [
    {
      title: '名称',
      render: (_, t) => (
        <div className="vl-mcp-token">
          <div className="vl-mcp-token-name">
            <span
              className="vl-mcp-dot"
              style={{ background: t.revoked ? 'var(--text-muted)' : 'var(--success)' }}
            />
            {t.name}
          </div>
          <div className="vl-mcp-token-sub">{tokenSubtitle(t)}</div>
        </div>
      ),
    },
    {
      title: '状态',
      width: 80,
      render: (_, t) => (t.revoked ? <Tag>已吊销</Tag> : <Tag color="success">生效</Tag>),
    },
    {
      title: '操作',
      width: 80,
      align: 'right',
      render: (_, t) =>
        t.revoked ? null : (
          <DestructivePopconfirm title="确认吊销该 token？" okText="吊销" cancelText="取消" onConfirm={() => onRevoke(t.id)}>
            <Button type="link" danger size="small">
              吊销
            </Button>
          </DestructivePopconfirm>
        ),
    },
  ];

  return (
    <Card
      size="small"
      title="Scoped Tokens"
      extra={
        <Button size="small" onClick={onIssue}>
          签发
        </Button>
      }
      styles={{ body: { padding: 0 } }}
      className="vl-mcp-tokens"
    >
      <Table<McpToken>
        size="small"
        rowKey="id"
        columns={columns}
        dataSource={tokens}
        loading={loading}
        pagination={false}
        locale={{ emptyText: '暂无 token，点击右上「签发」' }}
      />
    </Card>
  );
}
