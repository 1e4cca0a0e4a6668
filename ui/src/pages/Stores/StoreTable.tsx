import { Button, Empty, Table, Tag, type TableColumnsType } from 'antd';
import { Plus, Sparkles, Store as StoreIcon } from 'lucide-react';
import type { Store } from '../../api/types';
import { DestructivePopconfirm } from '../../components/DestructivePopconfirm';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { DASH } from '../../lib/format';
import { statusLook } from './stores';
import { GroupCell } from '../../components/GroupCell';
import '../../components/page.css';

export const DELETE_CONFIRM_TEXT = '软删除，数据可恢复；同时应清理其凭据与缓存。';

interface Props {
  rows: Store[];
  loading: boolean;
  demoLoading: boolean;
  onEdit: (store: Store) => void;
  onDelete: (store: Store) => void;
  onRowMenu: (store: Store, event: RowMenuEvent) => void;
  onLoadDemo: () => void;
  onAddStore: () => void;
}

export function StoreTable({ rows, loading, demoLoading, onEdit, onDelete, onRowMenu, onLoadDemo, onAddStore }: Props) {
  const columns: TableColumnsType<Store> = [
    {
      title: '店铺名',
      key: 'name',
      render: (_, s) => (
        <span className="vl-stores-name" title={s.displayName}>
          <StoreIcon size={16} color="var(--accent)" />
          <span className="vl-clip">{s.displayName}</span>
        </span>
      ),
    },
    {
      title: '站点 / 市场',
      key: 'marketplace',
      width: 150,
      render: (_, s) => (
        <span className="vl-clip" title={`${s.countryCode} · ${s.marketplaceName} (${s.region})`}>
          {s.countryCode} · {s.marketplaceName} <span className="vl-small-text">({s.region})</span>
        </span>
      ),
    },
    {
      title: '分组',
      dataIndex: 'groupName',
      width: 100,
      render: (g: string | null) => <GroupCell name={g} />,
    },
    {
      title: '授权状态',
      dataIndex: 'status',
      width: 100,
      render: (status: string) => {
        const look = statusLook(status);
        return <Tag color={look.color}>{look.label}</Tag>;
      },
    },
    {
      title: '上次同步',
      key: 'lastSync',
      width: 90,
      render: () => <span style={{ color: 'var(--text-secondary)' }}>{DASH}</span>,
    },
    {
      title: '操作',
      key: 'actions',
      align: 'center',
      width: 120,
      fixed: 'right',
      render: (_, s) => (
        <span style={{ whiteSpace: 'nowrap' }}>
          <Button type="link" size="small" onClick={() => onEdit(s)}>
            编辑
          </Button>
          <DestructivePopconfirm
            title="确认删除该店铺？"
            description={DELETE_CONFIRM_TEXT}
            okText="删除"
            cancelText="取消"
            okButtonProps={{ danger: true }}
            onConfirm={() => onDelete(s)}
          >
            <Button type="link" size="small" danger>
              删除
            </Button>
          </DestructivePopconfirm>
        </span>
      ),
    },
  ];

  const empty = (
    <Empty
      image={Empty.PRESENTED_IMAGE_SIMPLE}
      description={
        <span>
          暂无授权店铺。接入真实店铺需亚马逊 SP-API 凭据；
          <br />
          想先体验？一键载入演示数据（3 店铺 + 商品 / 利润 / 库存 / 客服样例）
        </span>
      }
    >
      <div className="vl-stores-empty-actions">
        <Button type="primary" icon={<Sparkles size={14} />} loading={demoLoading} onClick={onLoadDemo}>
          载入演示数据
        </Button>
        <Button icon={<Plus size={14} />} onClick={onAddStore}>
          添加真实店铺
        </Button>
      </div>
    </Empty>
  );

  return (
    <Table<Store>
      rowKey="id"
      columns={columns}
      dataSource={rows}
      loading={loading}
      pagination={false}
      tableLayout="fixed"
      scroll={{ x: 720 }}
      locale={{ emptyText: empty }}
      onRow={(s) => rowKeyProps(s, onRowMenu)}
    />
  );
}
