import { useCallback, useEffect, useRef, useState } from 'react';
import { App, Button, Card, Select, Tabs } from 'antd';
import { Ban, Check, Copy, ExternalLink, KeyRound, Plus, Reply } from 'lucide-react';
import { customerApi, type BuyerMessage, type CustomerStats, type ReviewAlert } from './api';
import { ContextMenu, copyText, useContextMenu, type ContextMenuItem } from '../../components/ContextMenu';
import { PageHeader } from '../../components/PageHeader';
import { usePageStores } from '../../components/StoreFilter';
import { productPageUrl, storeCountryCode } from '../../lib/amazon';
import { errorMessage } from '../../lib/command';
import { storeLabel } from '../../lib/format';
import { openUrl } from '../../lib/opener';
import { MessageDialog, ReviewDialog } from './EntryDialogs';
import {
  buildMessageInput,
  buildReviewInput,
  EMPTY_MESSAGE_FORM,
  EMPTY_REVIEW_FORM,
  initialReplyText,
  messageMenuKeys,
  openReplyLabel,
  reviewCopyText,
  reviewMenuKeys,
  type MessageForm,
  type ReviewForm,
} from './logic';
import { MessageTable } from './MessageTable';
import { ReplyDialog } from './ReplyDialog';
import { ReviewTable } from './ReviewTable';
import { StatCards } from './StatCards';
import './customer.css';

/**
 * Runs one call at a time per action: while it runs, further starts are
 * ignored (each entry call inserts a new row).
 */
function useBusy() {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (job: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await job();
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return [busy, run] as const;
}

/** Reviews and buyer messages of one store at a time. */
export default function CustomerPage() {
  const { message } = App.useApp();
  const stores = usePageStores();
  const [storeId, setStoreId] = useState('');
  const [stats, setStats] = useState<CustomerStats>();
  const [reviews, setReviews] = useState<ReviewAlert[]>([]);
  const [messages, setMessages] = useState<BuyerMessage[]>([]);
  const [loading, setLoading] = useState(false);
  const loadSeq = useRef(0);

  const [replyTarget, setReplyTarget] = useState<BuyerMessage>();
  const [replyText, setReplyText] = useState('');
  const [generating, generate] = useBusy();
  const [sending, send] = useBusy();

  const [messageOpen, setMessageOpen] = useState(false);
  const [messageForm, setMessageForm] = useState<MessageForm>(EMPTY_MESSAGE_FORM);
  const [savingMessage, saveMessage] = useBusy();
  const [reviewOpen, setReviewOpen] = useState(false);
  const [reviewForm, setReviewForm] = useState<ReviewForm>(EMPTY_REVIEW_FORM);
  const [savingReview, saveReview] = useBusy();

  const reviewMenu = useContextMenu<ReviewAlert>();
  const messageMenu = useContextMenu<BuyerMessage>();

  // The page always works on one store: the first one once the list is in.
  useEffect(() => {
    if (stores.length > 0) setStoreId((current) => current || stores[0].id);
  }, [stores]);

  const loadLists = useCallback(async () => {
    if (!storeId) return;
    const seq = ++loadSeq.current;
    setLoading(true);
    try {
      const [r, m, s] = await Promise.all([
        customerApi.listReviews(storeId),
        customerApi.listMessages(storeId),
        customerApi.stats(storeId),
      ]);
      if (seq !== loadSeq.current) return;
      setReviews(r);
      setMessages(m);
      setStats(s);
    } catch (err) {
      if (seq === loadSeq.current) void message.error(errorMessage(err));
    } finally {
      if (seq === loadSeq.current) setLoading(false);
    }
  }, [storeId, message]);

  // Reloads after an action follow the store shown when they finish.
  const reloadLists = useRef(loadLists);
  reloadLists.current = loadLists;

  useEffect(() => {
    void loadLists();
    return () => {
      loadSeq.current++;
    };
  }, [loadLists]);

  const setReviewStatus = async (review: ReviewAlert, status: 'handled' | 'ignored') => {
    try {
      await customerApi.setReviewStatus(review.id, status);
      void reloadLists.current();
    } catch (err) {
      void message.error(errorMessage(err));
    }
  };

  const confirmReview = () =>
    saveReview(async () => {
      if (!storeId) {
        void message.warning('请先选择店铺');
        return;
      }
      try {
        await customerApi.addReview(buildReviewInput(storeId, reviewForm));
        void message.success('已录入（评价人已脱敏）');
        setReviewOpen(false);
        setReviewForm(EMPTY_REVIEW_FORM);
        void reloadLists.current();
      } catch (err) {
        void message.error(errorMessage(err));
      }
    });

  const confirmMessage = () =>
    saveMessage(async () => {
      if (!storeId) {
        void message.warning('请先选择店铺');
        return;
      }
      try {
        await customerApi.saveMessage(buildMessageInput(storeId, messageForm));
        void message.success('已录入（买家信息已脱敏）');
        setMessageOpen(false);
        setMessageForm(EMPTY_MESSAGE_FORM);
        void reloadLists.current();
      } catch (err) {
        void message.error(errorMessage(err));
      }
    });

  const openReply = (m: BuyerMessage) => {
    setReplyTarget(m);
    setReplyText(initialReplyText(m));
  };

  const closeReply = () => setReplyTarget(undefined);

  const generateReply = (target: BuyerMessage) =>
    generate(async () => {
      try {
        const result = await customerApi.generateReply(target.id);
        setReplyText(result?.aiDraft ?? '');
        void message.success('AI 已起草，请人工确认后发送');
      } catch (err) {
        void message.warning(errorMessage(err));
      }
    });

  const sendReply = (target: BuyerMessage) => {
    const reply = replyText.trim();
    if (!reply) {
      void message.warning('请填写回复内容');
      return;
    }
    void send(async () => {
      try {
        await customerApi.sendReply(target.id, reply);
        void message.success('已发送（人工确认）');
        setReplyTarget(undefined);
        void reloadLists.current();
      } catch (err) {
        void message.error(errorMessage(err));
      }
    });
  };

  const openOnAmazon = (review: ReviewAlert) => {
    if (!review.asin) return;
    openUrl(productPageUrl(review.asin, storeCountryCode(stores, review.storeId))).catch(
      () => void message.warning('无法打开链接'),
    );
  };

  const reviewItems = (r: ReviewAlert): ContextMenuItem[] =>
    reviewMenuKeys(r).map((key) => {
      switch (key) {
        case 'divider':
          return { type: 'divider' };
        case 'handle':
          return { key, label: '标记已处理', icon: <Check size={14} /> };
        case 'ignore':
          return { key, label: '忽略', icon: <Ban size={14} /> };
        case 'copyReview':
          return { key, label: '复制评价内容', icon: <Copy size={14} /> };
        case 'copyAsin':
          return { key, label: '复制 ASIN', icon: <Copy size={14} /> };
        case 'openAmazon':
          return { key, label: '在亚马逊查看', icon: <ExternalLink size={14} /> };
      }
    });

  const onReviewMenu = (key: string, r: ReviewAlert) => {
    switch (key) {
      case 'handle':
        void setReviewStatus(r, 'handled');
        break;
      case 'ignore':
        void setReviewStatus(r, 'ignored');
        break;
      case 'copyReview':
        void copyText(reviewCopyText(r), '评价');
        break;
      case 'copyAsin':
        if (r.asin) void copyText(r.asin, 'ASIN');
        break;
      case 'openAmazon':
        openOnAmazon(r);
        break;
    }
  };

  const messageItems = (m: BuyerMessage): ContextMenuItem[] =>
    messageMenuKeys(m).map((key) =>
      key === 'reply'
        ? { key, label: openReplyLabel(m), icon: <Reply size={14} /> }
        : { key, label: '复制订单号', icon: <Copy size={14} /> },
    );

  const onMessageMenu = (key: string, m: BuyerMessage) => {
    if (key === 'reply') openReply(m);
    else if (key === 'copyOrderId' && m.orderId) void copyText(m.orderId, '订单号');
  };

  return (
    <div className="vl-page vl-customer">
      <PageHeader
        title="评价 & 客服中枢"
        subtitle="跨店差评告警 + 买家消息统一收件箱 + AI 起草回复（人工确认后发送）"
        actions={
          <div className="vl-customer-header-right">
            <span className="vl-customer-note">
              <KeyRound size={13} />
              买家 PII 本地脱敏
            </span>
            <Select
              className="vl-customer-store-select"
              placeholder="选择店铺"
              value={storeId || undefined}
              onChange={setStoreId}
              options={stores.map((s) => ({ value: s.id, label: storeLabel(s) }))}
              popupMatchSelectWidth={false}
            />
          </div>
        }
      />

      <StatCards stats={stats} />

      <Card size="small" className="vl-customer-tabs" styles={{ body: { padding: 0 } }}>
        <Tabs
          items={[
            {
              key: 'reviews',
              label: '差评告警',
              children: (
                <div className="vl-customer-reviews">
                  <div className="vl-customer-toolbar">
                    <Button size="small" icon={<Plus size={14} />} onClick={() => setReviewOpen(true)}>
                      录入差评
                    </Button>
                  </div>
                  <ReviewTable
                    rows={reviews}
                    loading={loading}
                    onStatus={(r, s) => void setReviewStatus(r, s)}
                    onContextMenu={reviewMenu.openAt}
                  />
                </div>
              ),
            },
            {
              key: 'messages',
              label: '买家消息',
              children: (
                <div className="vl-customer-messages">
                  <div className="vl-customer-toolbar">
                    <Button size="small" icon={<Plus size={14} />} onClick={() => setMessageOpen(true)}>
                      录入消息
                    </Button>
                  </div>
                  <MessageTable
                    rows={messages}
                    loading={loading}
                    onReply={openReply}
                    onContextMenu={messageMenu.openAt}
                  />
                </div>
              ),
            },
          ]}
        />
      </Card>

      <ReplyDialog
        target={replyTarget}
        text={replyText}
        onText={setReplyText}
        generating={generating}
        sending={sending}
        onGenerate={() => replyTarget && void generateReply(replyTarget)}
        onSend={() => replyTarget && sendReply(replyTarget)}
        onClose={closeReply}
      />
      <MessageDialog
        open={messageOpen}
        form={messageForm}
        onForm={setMessageForm}
        saving={savingMessage}
        onOk={() => void confirmMessage()}
        onCancel={() => setMessageOpen(false)}
      />
      <ReviewDialog
        open={reviewOpen}
        form={reviewForm}
        onForm={setReviewForm}
        saving={savingReview}
        onOk={() => void confirmReview()}
        onCancel={() => setReviewOpen(false)}
      />
      <ContextMenu
        state={reviewMenu.state}
        onClose={reviewMenu.close}
        buildItems={reviewItems}
        onSelect={onReviewMenu}
      />
      <ContextMenu
        state={messageMenu.state}
        onClose={messageMenu.close}
        buildItems={messageItems}
        onSelect={onMessageMenu}
      />
    </div>
  );
}
