import { useState } from 'react';
import { Card, Switch, Table } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import type { Capability } from './api';
import { capabilityInitiallyOn, capabilityKind } from './logic';

/** The switches are local to the page: they send nothing. */
export function CapabilitiesCard({ capabilities, loading }: { capabilities: Capability[]; loading: boolean }) {
  const [switched, setSwitched] = useState<Record<string, boolean>>({});
  const isOn = (key: string) => switched[key] ?? capabilityInitiallyOn(key);

  const columns: ColumnsType<Capability> = [
    { title: '能力', dataIndex: 'key', render: (key: string) => <code className="vl-mcp-code">{key}</code> },
    {
      title: '类型',
      width: 100,
      render: (_, c) => <span style={{ color: c.write ? 'var(--warning)' : 'var(--success)' }}>{capabilityKind(c)}</span>,
    },
    {
      title: '说明',
      dataIndex: 'description',
      render: (text: string) => <span className="vl-mcp-secondary">{text}</span>,
    },
    {
      title: '启用',
      width: 60,
      align: 'center',
      render: (_, c) => (
        <Switch
          size="small"
          checked={isOn(c.key)}
          aria-label={c.key}
          onChange={(on) => setSwitched((s) => ({ ...s, [c.key]: on }))}
        />
      ),
    },
  ];

  return (
    <Card
      size="small"
      title="能力清单（capabilities）"
      extra="只读默认放行 · 写操作需本地审批"
      styles={{ body: { padding: 0 } }}
      className="vl-mcp-capabilities"
    >
      <Table<Capability>
        size="small"
        rowKey="key"
        columns={columns}
        dataSource={capabilities}
        loading={loading}
        pagination={false}
      />
    </Card>
  );
}
