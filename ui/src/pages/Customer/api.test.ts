import { afterEach, expect, it } from 'vitest';
import { installShell } from '../../test/shell';
import { customerApi } from './api';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => shell?.uninstall());

it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
  ['addReview', () => customerApi.addReview({ storeId: 's1', rating: 2 }), 'add_review', { input: { storeId: 's1', rating: 2 } }],
  ['listReviews', () => customerApi.listReviews('s1'), 'list_reviews', { storeId: 's1' }],
  ['setReviewStatus', () => customerApi.setReviewStatus('r1', 'handled'), 'set_review_status', { id: 'r1', status: 'handled' }],
  ['saveMessage', () => customerApi.saveMessage({ storeId: 's1', buyer: 'b' }), 'save_buyer_message', { input: { storeId: 's1', buyer: 'b' } }],
  ['listMessages', () => customerApi.listMessages('s1'), 'list_buyer_messages', { storeId: 's1' }],
  ['setDraft', () => customerApi.setDraft('m1', 'd'), 'set_message_draft', { id: 'm1', draft: 'd' }],
  ['sendReply', () => customerApi.sendReply('m1', 'thanks'), 'send_message_reply', { id: 'm1', reply: 'thanks' }],
  ['generateReply', () => customerApi.generateReply('m1'), 'generate_message_reply', { id: 'm1' }],
  ['stats', () => customerApi.stats('s1'), 'customer_stats', { storeId: 's1' }],
])('customerApi.%s', async (_name, call, cmd, args) => {
  shell = installShell({ [cmd]: () => null });
  await call();
  expect(shell.calls).toEqual([{ cmd, args }]);
});
