import { Button, Table, Tag, type TableColumnsType } from 'antd';
import { Reply } from 'lucide-react';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { SimpleEmpty } from '../../components/SimpleEmpty';
import { DASH } from '../../lib/format';
import type { BuyerMessage } from './api';
import { messageStatusTag, openReplyLabel } from './logic';

interface Props {
  rows: BuyerMessage[];
  loading: boolean;
  onReply: (message: BuyerMessage) => void;
  onContextMenu: (message: BuyerMessage, event: RowMenuEvent) => void;
}

export function MessageTable({ rows, loading, onReply, onContextMenu }: Props) {
  const columns: TableColumnsType<BuyerMessage> = [
    {
      title: '买家 / 订单',
      key: 'buyer',
      render: (_, m) => (
        <div>
          <div>{m.buyer || DASH}</div>
          <div className="vl-customer-small">{m.orderId || DASH}</div>
        </div>
      ),
    },
    {
      title: '主题 / 内容',
      key: 'content',
      render: (_, m) => (
        <div>
          {m.subject && <div className="vl-customer-strong">{m.subject}</div>}
          <div className="vl-customer-small vl-customer-clip">{m.body || DASH}</div>
        </div>
      ),
    },
    {
      title: '状态',
      dataIndex: 'status',
      render: (s: string) => {
        const tag = messageStatusTag(s);
        return <Tag color={tag.color}>{tag.text}</Tag>;
      },
    },
    { title: '收到', dataIndex: 'receivedAt', render: (v: string | null) => v || DASH },
    {
      title: '操作',
      key: 'actions',
      render: (_, m) => (
        <Button size="small" type="primary" icon={<Reply size={14} />} onClick={() => onReply(m)}>
          {openReplyLabel(m)}
        </Button>
      ),
    },
  ];
  return (
    <Table<BuyerMessage>
      rowKey="id"
      size="small"
      columns={columns}
      dataSource={rows}
      loading={loading}
      pagination={{ pageSize: 10, hideOnSinglePage: true }}
      onRow={(m) => rowKeyProps(m, onContextMenu)}
      locale={{ emptyText: <SimpleEmpty text="暂无买家消息，接入 SP-API 消息同步后汇入（待 T44），或手动录入演示" /> }}
    />
  );
}
