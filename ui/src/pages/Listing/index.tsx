import { useCallback, useEffect, useRef, useState } from 'react';
import { App, Col, Row } from 'antd';
import { CircleCheck, Copy, FolderOpen, KeyRound, Rocket } from 'lucide-react';
import { storeApi } from '../../api/store';
import type { Store } from '../../api/types';
import { ContextMenu, copyText, useContextMenu, type ContextMenuItem } from '../../components/ContextMenu';
import { PageHeader } from '../../components/PageHeader';
import { errorMessage } from '../../lib/command';
import { listingApi, type ComplianceResult, type ListingDraft } from './api';
import { DraftList } from './DraftList';
import {
  buildComplianceInput,
  buildDraftInput,
  draftMenuKeys,
  EMPTY_FORM,
  formFromDraft,
  parseCompliance,
  type ListingForm,
} from './listing';
import { ProductInputCard } from './ProductInputCard';
import { ResultCard } from './ResultCard';
import './listing.css';

const MENU_ITEMS: Record<string, ContextMenuItem> = {
  load: { key: 'load', label: '载入到编辑区', icon: <FolderOpen size={14} /> },
  confirm: { key: 'confirm', label: '确认', icon: <CircleCheck size={14} /> },
  apply: { key: 'apply', label: '应用到店铺草稿', icon: <Rocket size={14} /> },
  divider: { type: 'divider' },
  copyName: { key: 'copyName', label: '复制产品名', icon: <Copy size={14} /> },
  copyTitle: { key: 'copyTitle', label: '复制生成标题', icon: <Copy size={14} /> },
};

/** Product facts in, a listing written by the chat model out, checked and kept as drafts. */
export default function ListingPage() {
  const { message } = App.useApp();
  const [stores, setStores] = useState<Store[]>([]);
  const [storeId, setStoreId] = useState('');
  const [drafts, setDrafts] = useState<ListingDraft[]>([]);
  const [form, setForm] = useState<ListingForm>(EMPTY_FORM);
  const [compliance, setCompliance] = useState<ComplianceResult>();
  const [draftId, setDraftId] = useState<string>();
  const [generating, setGenerating] = useState(false);
  const [checking, setChecking] = useState(false);
  const [saving, setSaving] = useState(false);
  // Clicks while a generation or save runs are ignored: each call may create a draft.
  const busy = useRef({ generating: false, saving: false });
  const latestList = useRef(0);
  const menu = useContextMenu<ListingDraft>();

  const patch = useCallback((p: Partial<ListingForm>) => setForm((f) => ({ ...f, ...p })), []);

  useEffect(() => {
    storeApi
      .list()
      .then((list) => {
        setStores(list);
        if (list.length > 0) setStoreId(list[0].id);
      })
      .catch((err) => void message.error(errorMessage(err)));
  }, [message]);

  const reloadDrafts = useCallback(
    (id: string) => {
      // Only the answer for the latest request may replace the list.
      const seq = ++latestList.current;
      listingApi
        .list(id)
        .then((list) => {
          if (seq === latestList.current) setDrafts(list);
        })
        .catch((err) => void message.error(errorMessage(err)));
    },
    [message],
  );

  useEffect(() => {
    if (storeId) reloadDrafts(storeId);
  }, [storeId, reloadDrafts]);

  const inputsReady = (): boolean => {
    if (!storeId) {
      void message.warning('请先选择应用到的店铺');
      return false;
    }
    if (!form.productName.trim()) {
      void message.warning('请填写产品名称');
      return false;
    }
    return true;
  };

  const generate = async () => {
    if (busy.current.generating || !inputsReady()) return;
    busy.current.generating = true;
    setGenerating(true);
    try {
      const draft = await listingApi.generate(buildDraftInput(form, storeId, draftId));
      patch({ title: draft.genTitle ?? '', bullets: draft.genBullets ?? '', searchTerms: draft.genSearchTerms ?? '' });
      setDraftId(draft.id);
      void message.success('已生成，请人工确认后再应用');
    } catch (err) {
      void message.warning(errorMessage(err));
    } finally {
      busy.current.generating = false;
      setGenerating(false);
    }
  };

  const check = async () => {
    if (!form.title.trim() && !form.bullets.trim()) {
      void message.info('请先填写标题 / 五点描述再校验');
      return;
    }
    setChecking(true);
    try {
      setCompliance(await listingApi.checkCompliance(buildComplianceInput(form)));
    } catch (err) {
      void message.error(errorMessage(err));
    } finally {
      setChecking(false);
    }
  };

  const save = async () => {
    if (busy.current.saving || !inputsReady()) return;
    busy.current.saving = true;
    setSaving(true);
    try {
      const id = await listingApi.save(buildDraftInput(form, storeId, draftId));
      setDraftId(id);
      void message.success('草稿已保存');
      reloadDrafts(storeId);
    } catch (err) {
      void message.error(errorMessage(err));
    } finally {
      busy.current.saving = false;
      setSaving(false);
    }
  };

  const confirm = (draft: ListingDraft) =>
    listingApi.confirm(draft.id).then(
      () => {
        void message.success('已确认，可应用到店铺草稿');
        reloadDrafts(storeId);
      },
      (err) => void message.error(errorMessage(err)),
    );

  const apply = (draft: ListingDraft) =>
    listingApi.apply(draft.id).then(
      () => {
        void message.success('已应用到店铺草稿');
        reloadDrafts(storeId);
      },
      (err) => void message.error(errorMessage(err)),
    );

  const load = (draft: ListingDraft) => {
    setDraftId(draft.id);
    setForm(formFromDraft(draft));
    setCompliance(parseCompliance(draft.complianceJson));
  };

  const clear = () => {
    setDraftId(undefined);
    patch({ title: '', bullets: '', searchTerms: '' });
    setCompliance(undefined);
  };

  const buildItems = useCallback((d: ListingDraft) => draftMenuKeys(d).map((k) => MENU_ITEMS[k]), []);

  const onSelect = (key: string, d: ListingDraft) => {
    if (key === 'load') load(d);
    else if (key === 'confirm') void confirm(d);
    else if (key === 'apply') void apply(d);
    else if (key === 'copyName') void copyText(d.productName, '产品名');
    else if (key === 'copyTitle' && d.genTitle) void copyText(d.genTitle, '标题');
  };

  return (
    <div className="vl-page vl-listing">
      <PageHeader
        title="AI Listing 工厂"
        subtitle="输入产品信息 / 竞品 ASIN → 一键生成母语级优化 Listing + 合规校验，人工确认后应用"
        actions={
          <span className="vl-listing-muted vl-listing-small vl-listing-key">
            <KeyRound size={12} /> 自带 LLM Key · 本地直连 · 前端不碰明文
          </span>
        }
      />

      <Row gutter={16}>
        <Col span={12}>
          <ProductInputCard
            form={form}
            onChange={patch}
            stores={stores}
            storeId={storeId}
            onStoreChange={setStoreId}
            generating={generating}
            onGenerate={() => void generate()}
            onClear={clear}
          />
        </Col>
        <Col span={12}>
          <ResultCard
            form={form}
            onChange={patch}
            compliance={compliance}
            checking={checking}
            onCheck={() => void check()}
            saving={saving}
            onSave={() => void save()}
          />
        </Col>
      </Row>

      <DraftList
        drafts={drafts}
        onLoad={load}
        onConfirm={(d) => void confirm(d)}
        onApply={(d) => void apply(d)}
        onContextMenu={(d, e) => menu.openAt(d, e)}
      />
      <ContextMenu state={menu.state} onClose={menu.close} buildItems={buildItems} onSelect={onSelect} />
    </div>
  );
}
