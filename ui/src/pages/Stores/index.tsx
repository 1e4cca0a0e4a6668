import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { App, Button, Card, Form, Input, Select } from 'antd';
import { Copy, FolderPlus, Pencil, Plus, ShieldCheck, Trash2 } from 'lucide-react';
import { demoApi } from '../../api/demo';
import { storeApi } from '../../api/store';
import type { Marketplace, Store, StoreGroup } from '../../api/types';
import { ContextMenu, copyText, useContextMenu, type ContextMenuItem } from '../../components/ContextMenu';
import { PageHeader } from '../../components/PageHeader';
import { errorMessage } from '../../lib/command';
import { notifyStoresChanged } from '../../lib/events';
import { destructiveConfirm } from '../../lib/keyboard';
import { StoreConnectWizard } from '../../onboarding/StoreConnectWizard';
import { AddAuthDialog } from './AddAuthDialog';
import { EditStoreDialog } from './EditStoreDialog';
import { NewGroupDialog, type GroupValues } from './NewGroupDialog';
import { StatCards } from './StatCards';
import { DELETE_CONFIRM_TEXT, StoreTable } from './StoreTable';
import { authInput, editValuesOf, storeStats, updateInput, visibleStores, type AuthValues, type EditValues } from './stores';
import './stores.css';

const ALL = 'all';

const MENU_ICON = { size: 14 };

function rowMenu(): ContextMenuItem[] {
  return [
    { key: 'edit', label: '编辑店铺', icon: <Pencil {...MENU_ICON} /> },
    { key: 'copyName', label: '复制店铺名', icon: <Copy {...MENU_ICON} /> },
    { key: 'copySeller', label: '复制卖家名', icon: <Copy {...MENU_ICON} /> },
    { type: 'divider' },
    { key: 'delete', label: <span style={{ color: 'var(--danger)' }}>删除店铺</span>, icon: <Trash2 {...MENU_ICON} color="var(--danger)" /> },
  ];
}

/** Stores, groups and seller authorisations; keeps its own group filter. */
export default function StoresPage() {
  const { message, modal } = App.useApp();
  const [stores, setStores] = useState<Store[]>([]);
  const [groups, setGroups] = useState<StoreGroup[]>([]);
  const [marketplaces, setMarketplaces] = useState<Marketplace[]>([]);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState('');
  const [groupFilter, setGroupFilter] = useState(ALL);
  const [edited, setEdited] = useState<{ store: Store; opening: number }>();
  const [editOpen, setEditOpen] = useState(false);
  const [editSaving, setEditSaving] = useState(false);
  const [groupOpen, setGroupOpen] = useState(false);
  const [groupSaving, setGroupSaving] = useState(false);
  const [authOpen, setAuthOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [wizardOpen, setWizardOpen] = useState(false);
  const [demoLoading, setDemoLoading] = useState(false);
  const menu = useContextMenu<Store>();
  // The page owns these forms: values typed into a dialog survive 取消.
  const [groupForm] = Form.useForm<GroupValues>();
  const [authForm] = Form.useForm<AuthValues>();
  // A command already running for a dialog: a second click must not send it twice.
  const busy = useRef(new Set<string>());
  // Only the answer to the latest list_stores call is shown.
  const listSeq = useRef(0);
  const alive = useRef(true);
  const filterRef = useRef(groupFilter);
  filterRef.current = groupFilter;

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const loadStores = useCallback(async () => {
    const seq = ++listSeq.current;
    const filter = filterRef.current;
    setLoading(true);
    try {
      const next = await storeApi.list(filter === ALL ? undefined : filter);
      if (alive.current && seq === listSeq.current) setStores(next);
    } catch (err) {
      if (alive.current) void message.error(errorMessage(err));
    } finally {
      if (alive.current && seq === listSeq.current) setLoading(false);
    }
  }, [message]);

  const loadGroups = useCallback(async () => {
    try {
      const next = await storeApi.listGroups();
      if (alive.current) setGroups(next);
    } catch (err) {
      if (alive.current) void message.error(errorMessage(err));
    }
  }, [message]);

  useEffect(() => {
    void loadGroups();
    storeApi.listMarketplaces().then(
      (next) => alive.current && setMarketplaces(next),
      (err) => alive.current && void message.error(errorMessage(err)),
    );
  }, [loadGroups, message]);

  useEffect(() => {
    void loadStores();
  }, [groupFilter, loadStores]);

  const rows = useMemo(() => visibleStores(stores, search), [stores, search]);
  const stats = useMemo(() => storeStats(stores, groups.length), [stores, groups]);

  /** Runs one dialog command at a time per key, with its loading flag. */
  const once = async (key: string, setFlag: (on: boolean) => void, run: () => Promise<void>) => {
    if (busy.current.has(key)) return;
    busy.current.add(key);
    setFlag(true);
    try {
      await run();
    } catch (err) {
      if (alive.current) void message.error(errorMessage(err));
    } finally {
      busy.current.delete(key);
      if (alive.current) setFlag(false);
    }
  };

  const openEdit = (store: Store) => {
    setEdited((prev) => ({ store, opening: (prev?.opening ?? 0) + 1 }));
    setEditOpen(true);
  };

  const saveEdit = (values: EditValues) =>
    once('edit', setEditSaving, async () => {
      if (!edited) return;
      await storeApi.update(edited.store.id, updateInput(values));
      void message.success('已保存店铺');
      setEditOpen(false);
      void loadStores();
    });

  const deleteStore = async (store: Store) => {
    try {
      await storeApi.delete(store.id);
    } catch (err) {
      void message.error(errorMessage(err));
      return;
    }
    void message.success('已删除店铺');
    void loadStores();
    notifyStoresChanged();
  };

  const confirmDelete = (store: Store) => {
    modal.confirm(
      destructiveConfirm({
        title: `确认删除店铺「${store.displayName}」？`,
        content: DELETE_CONFIRM_TEXT,
        okText: '删除',
        okType: 'danger',
        cancelText: '取消',
        onOk: () => void deleteStore(store),
      }),
    );
  };

  const saveGroup = (values: GroupValues) =>
    once('group', setGroupSaving, async () => {
      await storeApi.createGroup({ name: values.name });
      void message.success('已新建分组');
      groupForm.resetFields();
      setGroupOpen(false);
      void loadGroups();
    });

  const saveAuth = (values: AuthValues) =>
    once('auth', setSaving, async () => {
      await storeApi.addAuthorization(authInput(values));
      void message.success('已添加授权店铺');
      authForm.resetFields();
      setAuthOpen(false);
      void loadStores();
      notifyStoresChanged();
    });

  const loadDemo = () =>
    once('demo', setDemoLoading, async () => {
      const summary = await demoApi.seed();
      void message.success(`已载入演示数据：${summary.stores} 店铺 · ${summary.products} 商品`);
      await Promise.all([loadStores(), loadGroups()]);
      notifyStoresChanged();
    });

  const onMenu = (key: string, store: Store) => {
    if (key === 'edit') openEdit(store);
    else if (key === 'copyName') void copyText(store.displayName, '店铺名');
    else if (key === 'copySeller') void copyText(store.sellerName ?? '', '卖家名');
    else if (key === 'delete') confirmDelete(store);
  };

  return (
    <div className="vl-page vl-stores">
      <PageHeader
        title="店铺中心"
        subtitle="管理所有授权店铺 · 通过亚马逊官方 SP-API 安全接入 · 令牌本地加密存储"
        actions={
          <Button type="primary" icon={<Plus size={14} />} onClick={() => setAuthOpen(true)}>
            添加店铺授权
          </Button>
        }
      />

      <StatCards stats={stats} />

      <Card
        size="small"
        styles={{ body: { padding: 0 } }}
        title={
          <div className="vl-card-toolbar vl-stores-toolbar">
            <Input
              allowClear
              style={{ width: 240 }}
              placeholder="搜索店铺名 / 卖家名"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
            <Select
              style={{ minWidth: 140 }}
              value={groupFilter}
              onChange={setGroupFilter}
              options={[{ value: ALL, label: '全部分组' }, ...groups.map((g) => ({ value: g.id, label: g.name }))]}
            />
            <Button icon={<FolderPlus size={14} />} onClick={() => setGroupOpen(true)}>
              新建分组
            </Button>
            <span className="vl-stores-quota">SP-API 配额按「店铺 × 应用」独立计 · 多店互不挤占</span>
          </div>
        }
      >
        <StoreTable
          rows={rows}
          loading={loading}
          demoLoading={demoLoading}
          onEdit={openEdit}
          onDelete={(s) => void deleteStore(s)}
          onRowMenu={menu.openAt}
          onLoadDemo={() => void loadDemo()}
          onAddStore={() => setAuthOpen(true)}
        />
      </Card>

      <Card size="small">
        <div className="vl-stores-note">
          <ShieldCheck size={16} color="var(--success)" />
          <span>
            <b>合规说明：</b>本工具仅聚合你<b>官方授权店铺</b>的数据（SP-API LWA
            OAuth），令牌经本地加密存储、不上云、不写入明文。<b>不提供</b>指纹伪装 / 防关联多账号登录等违规能力。
          </span>
        </div>
      </Card>

      <ContextMenu state={menu.state} onClose={menu.close} buildItems={rowMenu} onSelect={onMenu} />

      {edited && (
        <EditStoreDialog
          key={edited.opening}
          open={editOpen}
          initial={editValuesOf(edited.store)}
          groups={groups}
          saving={editSaving}
          onSave={(v) => void saveEdit(v)}
          onCancel={() => setEditOpen(false)}
        />
      )}
      <NewGroupDialog
        open={groupOpen}
        form={groupForm}
        saving={groupSaving}
        onSave={(v) => void saveGroup(v)}
        onCancel={() => setGroupOpen(false)}
      />
      <AddAuthDialog
        open={authOpen}
        form={authForm}
        marketplaces={marketplaces}
        groups={groups}
        saving={saving}
        onSave={(v) => void saveAuth(v)}
        onCancel={() => setAuthOpen(false)}
        onOpenWizard={() => {
          setAuthOpen(false);
          setWizardOpen(true);
        }}
      />
      <StoreConnectWizard open={wizardOpen} onClose={() => setWizardOpen(false)} onDone={() => void loadStores()} />
    </div>
  );
}
