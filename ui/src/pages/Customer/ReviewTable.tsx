import { Button, Rate, Table, Tag, type TableColumnsType } from 'antd';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { SimpleEmpty } from '../../components/SimpleEmpty';
import { DASH } from '../../lib/format';
import { TitledText } from './TitledText';
import type { ReviewAlert } from './api';
import { reviewProduct, reviewStatusTag } from './logic';
import '../../components/page.css';

interface Props {
  rows: ReviewAlert[];
  loading: boolean;
  onStatus: (review: ReviewAlert, status: 'handled' | 'ignored') => void;
  onContextMenu: (review: ReviewAlert, event: RowMenuEvent) => void;
}

export function ReviewTable({ rows, loading, onStatus, onContextMenu }: Props) {
  const columns: TableColumnsType<ReviewAlert> = [
    { title: '商品', key: 'product', width: 110, render: (_, r) => <span className="vl-customer-small vl-nowrap">{reviewProduct(r)}</span> },
    {
      title: '评分',
      dataIndex: 'rating',
      width: 130,
      render: (v: number) => <Rate disabled value={v} className="vl-customer-stars" />,
    },
    {
      title: '评价内容',
      key: 'content',
      render: (_, r) => <TitledText title={r.title} body={r.body} />,
    },
    { title: '评价人', dataIndex: 'reviewer', width: 90, render: (v: string | null) => <span className="vl-nowrap">{v || DASH}</span> },
    { title: '日期', dataIndex: 'reviewDate', width: 100, render: (v: string | null) => <span className="vl-nowrap">{v || DASH}</span> },
    {
      title: '状态',
      dataIndex: 'status',
      width: 80,
      render: (s: string) => {
        const tag = reviewStatusTag(s);
        return <Tag color={tag.color}>{tag.text}</Tag>;
      },
    },
    {
      title: '操作',
      key: 'actions',
      width: 110,
      fixed: 'right',
      render: (_, r) =>
        r.status === 'new' ? (
          <span className="vl-customer-actions">
            <Button size="small" onClick={() => onStatus(r, 'handled')}>
              处理
            </Button>
            <Button size="small" type="text" onClick={() => onStatus(r, 'ignored')}>
              忽略
            </Button>
          </span>
        ) : null,
    },
  ];
  return (
    <Table<ReviewAlert>
      rowKey="id"
      size="small"
      columns={columns}
      dataSource={rows}
      loading={loading}
      pagination={{ pageSize: 10, hideOnSinglePage: true }}
      tableLayout="fixed"
      scroll={{ x: 760 }}
      onRow={(r) => rowKeyProps(r, onContextMenu)}
      locale={{ emptyText: <SimpleEmpty text="暂无差评，接入评价同步后自动汇入（待 T44），或手动录入演示" /> }}
    />
  );
}
