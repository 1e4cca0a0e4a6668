import { describe, expect, it } from 'vitest';
import type { BuyerMessage, ReviewAlert } from './api';
import {
  buildMessageInput,
  buildReviewInput,
  EMPTY_REVIEW_FORM,
  initialReplyText,
  messageMenuKeys,
  messageStatusTag,
  openReplyLabel,
  reviewCopyText,
  reviewMenuKeys,
  reviewProduct,
  reviewStatusTag,
} from './logic';

const review = (over: Partial<ReviewAlert>): ReviewAlert => ({
  id: 'r1',
  storeId: 's1',
  asin: 'B01',
  sku: 'SKU-1',
  rating: 2,
  title: '盖子漏水',
  body: '密封圈不行',
  reviewer: 'D***',
  reviewDate: null,
  status: 'new',
  createdAt: '2026-06-20 08:00:00',
  ...over,
});

const message = (over: Partial<BuyerMessage>): BuyerMessage => ({
  id: 'm1',
  storeId: 's1',
  orderId: 'US-1',
  buyer: 'd***@example.com',
  subject: '包裹还没到',
  body: '请帮忙查一下',
  aiDraft: null,
  reply: null,
  status: 'pending',
  receivedAt: null,
  sentAt: null,
  createdAt: '2026-06-20 08:00:00',
  updatedAt: '2026-06-20 08:00:00',
  ...over,
});

describe('status tags', () => {
  it.each([
    ['new', '待处理', 'blue'],
    ['handled', '已处理', 'success'],
    ['ignored', '已忽略', 'default'],
    ['odd', 'odd', 'default'],
  ])('review %s', (status, text, color) => expect(reviewStatusTag(status)).toEqual({ text, color }));
  it.each([
    ['pending', '待处理', 'blue'],
    ['drafted', '草稿', 'gold'],
    ['sent', '已回复', 'success'],
    ['closed', '已关闭', 'default'],
  ])('message %s', (status, text, color) => expect(messageStatusTag(status)).toEqual({ text, color }));
});

describe('review cells and copy text', () => {
  it.each([
    ['ASIN first', review({}), 'B01'],
    ['else SKU', review({ asin: null }), 'SKU-1'],
    ['else a dash', review({ asin: null, sku: null }), '—'],
  ])('product: %s', (_n, r, text) => expect(reviewProduct(r)).toBe(text));

  it.each([
    ['title and body', review({}), '盖子漏水\n密封圈不行'],
    ['only a body', review({ title: null }), '密封圈不行'],
    ['only a title', review({ body: '' }), '盖子漏水'],
    ['neither', review({ title: null, body: null }), '—'],
  ])('copy: %s', (_n, r, text) => expect(reviewCopyText(r)).toBe(text));
});

describe('entry records', () => {
  it('trims texts, leaves out empty ones and always sends the rating', () => {
    expect(buildReviewInput('s1', { asin: ' B01 ', title: '   ', body: ' 坏了 ', reviewer: '', rating: 0 })).toStrictEqual({
      storeId: 's1',
      asin: 'B01',
      rating: 0,
      title: undefined,
      body: '坏了',
      reviewer: undefined,
    });
    expect(JSON.stringify(buildReviewInput('s1', EMPTY_REVIEW_FORM))).toBe('{"storeId":"s1","rating":2}');
    expect(JSON.stringify(buildMessageInput('s1', { buyer: ' Amy ', orderId: ' ', subject: '', body: 'hi\n' }))).toBe(
      '{"storeId":"s1","buyer":"Amy","body":"hi"}',
    );
  });
});

describe('reply dialog', () => {
  it.each([
    ['the sent reply first', message({ reply: 'done', aiDraft: 'draft' }), 'done'],
    ['else the AI draft', message({ aiDraft: 'draft' }), 'draft'],
    ['else empty', message({}), ''],
  ])('opens with %s', (_n, m, text) => expect(initialReplyText(m)).toBe(text));

  it('reads "查看" for a sent message and "回复" otherwise', () => {
    expect(openReplyLabel(message({ status: 'sent' }))).toBe('查看');
    expect(openReplyLabel(message({ status: 'drafted' }))).toBe('回复');
  });
});

describe('row menus', () => {
  it.each([
    ['new with ASIN', review({}), ['handle', 'ignore', 'divider', 'copyReview', 'copyAsin', 'openAmazon']],
    ['handled without ASIN', review({ status: 'handled', asin: null }), ['copyReview']],
  ])('review %s', (_n, r, keys) => expect(reviewMenuKeys(r)).toEqual(keys));

  it('offers the order id only when the message has one', () => {
    expect(messageMenuKeys(message({}))).toEqual(['reply', 'copyOrderId']);
    expect(messageMenuKeys(message({ orderId: null }))).toEqual(['reply']);
  });
});
