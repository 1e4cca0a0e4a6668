// What the customer-service page derives from its rows and forms: status
// tags, cell texts, copy texts, the entry records it sends and the keys of
// its row menus.
import type { BuyerMessage, BuyerMessageInput, ReviewAlert, ReviewAlertInput } from './api';
import { DASH } from '../../lib/format';

export interface StatusTag {
  text: string;
  color: string;
}

const REVIEW_STATUS: Record<string, StatusTag> = {
  new: { text: '待处理', color: 'blue' },
  handled: { text: '已处理', color: 'success' },
  ignored: { text: '已忽略', color: 'default' },
};

const MESSAGE_STATUS: Record<string, StatusTag> = {
  pending: { text: '待处理', color: 'blue' },
  drafted: { text: '草稿', color: 'gold' },
  sent: { text: '已回复', color: 'success' },
  closed: { text: '已关闭', color: 'default' },
};

// The commands store no other status; one that turns up anyway shows as it is.
const lookUp = (table: Record<string, StatusTag>, status: string): StatusTag =>
  Object.hasOwn(table, status) ? table[status] : { text: status, color: 'default' };

export const reviewStatusTag = (status: string) => lookUp(REVIEW_STATUS, status);
export const messageStatusTag = (status: string) => lookUp(MESSAGE_STATUS, status);

/** The "商品" cell: ASIN, else SKU, else "—". */
export const reviewProduct = (r: ReviewAlert): string => r.asin || r.sku || DASH;

/** Title and body, the non-empty ones, one per line; "—" when both are empty. */
export function reviewCopyText(r: ReviewAlert): string {
  return [r.title, r.body].filter((t): t is string => !!t).join('\n') || DASH;
}

export interface ReviewForm {
  asin: string;
  title: string;
  body: string;
  reviewer: string;
  rating: number;
}

export interface MessageForm {
  buyer: string;
  orderId: string;
  subject: string;
  body: string;
}

export const EMPTY_REVIEW_FORM: ReviewForm = { asin: '', title: '', body: '', reviewer: '', rating: 2 };
export const EMPTY_MESSAGE_FORM: MessageForm = { buyer: '', orderId: '', subject: '', body: '' };

/** Trimmed text, or undefined (left out of the call) when nothing is left. */
const trimmed = (text: string): string | undefined => text.trim() || undefined;

/** The rating is always sent, even 0 after the stars were cleared. */
export function buildReviewInput(storeId: string, form: ReviewForm): ReviewAlertInput {
  return {
    storeId,
    asin: trimmed(form.asin),
    rating: form.rating,
    title: trimmed(form.title),
    body: trimmed(form.body),
    reviewer: trimmed(form.reviewer),
  };
}

export function buildMessageInput(storeId: string, form: MessageForm): BuyerMessageInput {
  return {
    storeId,
    buyer: trimmed(form.buyer),
    subject: trimmed(form.subject),
    body: trimmed(form.body),
    orderId: trimmed(form.orderId),
  };
}

/** The reply box opens with the sent reply, else the AI draft, else empty. */
export const initialReplyText = (m: BuyerMessage): string => m.reply ?? m.aiDraft ?? '';

export const isSent = (m: BuyerMessage): boolean => m.status === 'sent';

/** "查看" for a message already answered, "回复" otherwise. */
export const openReplyLabel = (m: BuyerMessage): string => (isSent(m) ? '查看' : '回复');

export type ReviewMenuKey = 'handle' | 'ignore' | 'copyReview' | 'copyAsin' | 'openAmazon' | 'divider';

export function reviewMenuKeys(r: ReviewAlert): ReviewMenuKey[] {
  const keys: ReviewMenuKey[] = [];
  if (r.status === 'new') keys.push('handle', 'ignore', 'divider');
  keys.push('copyReview');
  if (r.asin) keys.push('copyAsin', 'openAmazon');
  return keys;
}

export type MessageMenuKey = 'reply' | 'copyOrderId';

export function messageMenuKeys(m: BuyerMessage): MessageMenuKey[] {
  return m.orderId ? ['reply', 'copyOrderId'] : ['reply'];
}
