import { Button, Popconfirm, Table, Tag, type TableColumnsType } from 'antd';
import type { ReimbursementClaim } from './api';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { SkuCell } from '../../components/SkuCell';
import { DASH, formatAmount } from '../../lib/format';
import { canFile, statusLook, typeLook, windowLook } from './claims';

export const FILE_CONFIRM = { title: '提交此索赔？', text: '将按成本价索赔，需在窗口内提交。', ok: '提交', cancel: '取消' };

interface Props {
  rows: ReimbursementClaim[];
  loading: boolean;
  onFile: (claim: ReimbursementClaim) => Promise<void>;
  onView: () => void;
  onContextMenu: (claim: ReimbursementClaim, event: RowMenuEvent) => void;
}

export function ClaimTable({ rows, loading, onFile, onView, onContextMenu }: Props) {
  const columns: TableColumnsType<ReimbursementClaim> = [
    {
      title: '类型',
      dataIndex: 'claimType',
      render: (type: string) => {
        const look = typeLook(type);
        return <Tag color={look.color}>{look.text}</Tag>;
      },
    },
    { title: 'SKU / ASIN', key: 'sku', render: (_, c) => <SkuCell sku={c.sku} asin={c.asin} /> },
    { title: '数量', dataIndex: 'quantity', align: 'right', render: (q: number) => `${q} 件` },
    {
      title: '预计可追回',
      dataIndex: 'claimAmount',
      align: 'right',
      render: (v: number) => (
        <span style={{ fontWeight: 600, color: v > 0 ? 'var(--success)' : 'var(--text-muted)' }}>{formatAmount(v)}</span>
      ),
    },
    { title: '发现日期', dataIndex: 'eventDate', render: (d: string | null) => d ?? DASH },
    {
      title: '窗口剩余',
      dataIndex: 'windowDaysLeft',
      align: 'center',
      render: (days: number | null) => {
        const look = windowLook(days);
        return <span style={{ color: look.color }}>{look.text}</span>;
      },
    },
    {
      title: '状态',
      dataIndex: 'status',
      align: 'center',
      render: (status: string) => {
        const look = statusLook(status);
        return <Tag color={look.color}>{look.text}</Tag>;
      },
    },
    {
      title: '操作',
      key: 'action',
      align: 'center',
      render: (_, c) =>
        canFile(c) ? (
          <Popconfirm
            title={FILE_CONFIRM.title}
            description={FILE_CONFIRM.text}
            okText={FILE_CONFIRM.ok}
            cancelText={FILE_CONFIRM.cancel}
            onConfirm={() => onFile(c)}
          >
            <Button type="link" size="small">
              提交索赔
            </Button>
          </Popconfirm>
        ) : (
          <Button type="link" size="small" onClick={onView}>
            查看
          </Button>
        ),
    },
  ];

  return (
    <Table<ReimbursementClaim>
      rowKey="id"
      size="middle"
      columns={columns}
      dataSource={rows}
      loading={loading}
      pagination={{ pageSize: 20, showSizeChanger: false, showTotal: (n) => `共 ${n} 单` }}
      onRow={(c) => rowKeyProps(c, onContextMenu)}
      locale={{ emptyText: '暂无差异工单，需接入 FBA 报表比对（待 T44）' }}
      scroll={{ x: 'max-content' }}
    />
  );
}
