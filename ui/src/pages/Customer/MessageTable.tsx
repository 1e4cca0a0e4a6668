import { Button, Table, Tag, type TableColumnsType } from 'antd';
import { Reply } from 'lucide-react';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { SimpleEmpty } from '../../components/SimpleEmpty';
import { DASH } from '../../lib/format';
import { TitledText } from './TitledText';
import type { BuyerMessage } from './api';
import { messageStatusTag, openReplyLabel } from './logic';
import '../../components/page.css';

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
      width: 170,
      render: (_, m) => (
        <div>
          <div className="vl-clip" title={m.buyer ?? undefined}>
            {m.buyer || DASH}
          </div>
          <div className="vl-customer-small vl-clip" title={m.orderId ?? undefined}>
            {m.orderId || DASH}
          </div>
        </div>
      ),
    },
    {
      title: '主题 / 内容',
      key: 'content',
      render: (_, m) => <TitledText title={m.subject} body={m.body} />,
    },
    {
      title: '状态',
      dataIndex: 'status',
      width: 90,
      render: (s: string) => {
        const tag = messageStatusTag(s);
        return <Tag color={tag.color}>{tag.text}</Tag>;
      },
    },
    { title: '收到', dataIndex: 'receivedAt', width: 160, render: (v: string | null) => <span className="vl-nowrap">{v || DASH}</span> },
    {
      title: '操作',
      key: 'actions',
      width: 100,
      fixed: 'right',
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
      tableLayout="fixed"
      scroll={{ x: 760 }}
      onRow={(m) => rowKeyProps(m, onContextMenu)}
      locale={{ emptyText: <SimpleEmpty text="暂无买家消息，接入 SP-API 消息同步后汇入（待 T44），或手动录入演示" /> }}
    />
  );
}
