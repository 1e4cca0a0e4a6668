// The customer service page in the real program: empty database, the demo
// store's review and message, hand entries through both dialogs, the reply
// dialog, row menus with the storefront link, and failing commands. Leaves
// screenshots of both themes at the smallest and the default window size.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import { breakTable, chooseOption, click, doubleClick, exec, goTo, ok, okVlcall, popupSettled, reload, rightClick, settle, shoot, shootSizes, sql, startPages, typeInto, until, waitText, waitToast } from './pages-support.mjs';

const REVIEW_EMPTY = '暂无差评，接入评价同步后自动汇入（待 T44），或手动录入演示';
const MESSAGE_EMPTY = '暂无买家消息，接入 SP-API 消息同步后汇入（待 T44），或手动录入演示';
const REVIEW_DIALOG = '.vl-customer-review-dialog';
const MESSAGE_DIALOG = '.vl-customer-message-dialog';
const REPLY_DIALOG = '.vl-customer-reply-dialog';

const page = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     const rows = (pane) => [...document.querySelectorAll(pane + ' .ant-table-tbody tr[data-row-key]')].map((r) => [r.dataset.rowKey, ...[...r.cells].map(text)]);
     return {
       store: text(document.querySelector('.vl-customer-store-select')),
       cards: [...document.querySelectorAll('.vl-figure-card')].map(text),
       colours: [...document.querySelectorAll('.vl-figure-value')].map((e) => e.style.color),
       reviews: rows('.vl-customer-reviews'),
       messages: rows('.vl-customer-messages'),
     };`,
  );

const counters = (a, b, c) => [`待处理差评 ${a}`, `待回复消息 ${b}`, `已回复消息 ${c}`];

const idle = (app) => until(app, `!document.querySelector('.vl-customer .ant-spin-spinning')`, 'the lists loaded');

const modalOpen = (app, sel) =>
  until(app, `(() => { const m = document.querySelector('${sel}'); return m && m.offsetParent !== null && !/-(appear|enter)/.test(m.className); })()`, `${sel} open`);
const modalClosed = (app, sel) =>
  until(app, `(() => { const m = document.querySelector('${sel}'); return !m || m.offsetParent === null; })()`, `${sel} closed`);

const okButton = (sel) => `${sel} .ant-modal-footer .ant-btn-primary`;
const cancelButton = (sel) => `${sel} .ant-modal-footer .ant-btn:not(.ant-btn-primary)`;

async function tab(app, label) {
  await click(app, `//div[contains(@class, 'ant-tabs-tab-btn')][normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true });
  await until(app, `document.querySelector('.ant-tabs-tab-active')?.innerText.trim() === ${JSON.stringify(label)}`, `tab ${label}`);
  await settle(300);
}

async function openEntry(app, label, sel) {
  await click(app, `//button[normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true });
  await modalOpen(app, sel);
  // The dialog takes the focus once its opening has run; typing waits for it.
  await settle(500);
}

const fieldValues = (app, sel) =>
  exec(app, `return [...document.querySelectorAll('${sel} input, ${sel} textarea')].map((e) => e.value);`);

const menuItems = (app) =>
  exec(app, `return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].map((e) => e.innerText.trim());`);

async function openMenu(app, rowKey) {
  await until(app, `!document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden)')`, 'the last menu closed');
  await rightClick(app, `tr[data-row-key="${rowKey}"] td:nth-child(2)`);
  await until(app, `document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')`, 'the row menu');
  return menuItems(app);
}

async function pickMenu(app, label) {
  await popupSettled(app);
  await click(app, `//li[contains(@class, 'ant-dropdown-menu-item')][normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true, timeout: 5000 });
  await settle(200);
}

const pickStore = (app, label) => chooseOption(app, '.vl-customer-store-select', label);

const replyBox = (app) => exec(app, `return document.querySelector('${REPLY_DIALOG} textarea').value;`);

test('pages: customer service on an empty database', async (t) => {
  const app = await startPages(t);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/customer');
  await waitText(app, REVIEW_EMPTY);
  await rec.last('list_stores');
  await settle(300);
  const p = await page(app);
  assert.equal(p.store, '选择店铺');
  assert.deepEqual(p.cards, counters(0, 0, 0));
  assert.deepEqual([p.reviews, p.messages], [[], []]);
  for (const s of ['评价 & 客服中枢', '跨店差评告警 + 买家消息统一收件箱 + AI 起草回复（人工确认后发送）', '买家 PII 本地脱敏']) {
    assert.ok((await app.pageText()).includes(s), s);
  }
  await shoot(t, app, 'empty-reviews');
  await tab(app, '买家消息');
  await waitText(app, MESSAGE_EMPTY);

  // Both entry dialogs answer without a store and stay open.
  await openEntry(app, '录入消息', MESSAGE_DIALOG);
  await typeInto(app, `${MESSAGE_DIALOG} input[placeholder="主题"]`, '无店铺');
  await click(app, okButton(MESSAGE_DIALOG));
  await waitToast(app, '请先选择店铺');
  await modalOpen(app, MESSAGE_DIALOG);
  await click(app, cancelButton(MESSAGE_DIALOG));
  await modalClosed(app, MESSAGE_DIALOG);
  await tab(app, '差评告警');
  await openEntry(app, '录入差评', REVIEW_DIALOG);
  await click(app, okButton(REVIEW_DIALOG));
  await settle(300);
  assert.equal((await exec(app, `return [...document.querySelectorAll('.ant-message-notice')].filter((e) => e.innerText.includes('请先选择店铺')).length;`)) >= 1, true);
  await modalOpen(app, REVIEW_DIALOG);
  await click(app, cancelButton(REVIEW_DIALOG));
  await modalClosed(app, REVIEW_DIALOG);

  const sent = (await rec.all()).map((c) => c.cmd);
  for (const cmd of ['list_reviews', 'list_buyer_messages', 'customer_stats', 'add_review', 'save_buyer_message']) {
    assert.equal(sent.includes(cmd), false, cmd);
  }
  await shootSizes(t, app, 'empty');
});

test('pages: customer service over the demo store: entries, reply, menus and failures', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await t.launchDriven(home, { env: urls.env });
  await ok(app, 'set_config', { key: 'onboarding_seen', value: '1' });
  // Every role records, handles and answers: run this one as the viewer.
  await ok(app, 'set_current_role', { role: 'viewer' });
  await ok(app, 'seed_demo_data');
  await reload(app);
  await waitText(app, '多店聚合驾驶舱', 20000);
  const stores = await ok(app, 'list_stores');
  const [first, second] = stores;
  const rec = await CallRecorder.install(app);
  await goTo(app, '/customer');
  for (const cmd of ['list_reviews', 'list_buyer_messages', 'customer_stats']) {
    assert.equal((await rec.last(cmd)).text, `{"cmd":"${cmd}","args":{"storeId":"${first.id}"}}`);
  }
  await until(app, `document.querySelectorAll('.ant-table-tbody tr[data-row-key]').length === 1`, 'the demo review');
  await idle(app);
  let p = await page(app);
  assert.equal(p.store, `${first.displayName}（${first.countryCode}）`);
  assert.deepEqual(p.cards, counters(1, 1, 0));
  assert.deepEqual(p.colours, ['var(--danger)', 'var(--warning)', '']);
  const [demoReview] = await ok(app, 'list_reviews', { storeId: first.id });
  assert.deepEqual(p.reviews, [[demoReview.id, 'B0DEMO0003', '', '盖子漏水 用了两周盖子开始漏水，密封圈不行', 'D*********', '2026-06-15', '待处理', '处理 忽略']]);
  assert.equal(await exec(app, `return document.querySelectorAll('tr[data-row-key="${demoReview.id}"] .ant-rate-star-full').length;`), 2);
  await shoot(t, app, 'seeded-reviews');

  // A rating-4 review without a reviewer: listed, not counted, "—" for the reviewer.
  await rec.clear();
  await openEntry(app, '录入差评', REVIEW_DIALOG);
  await typeInto(app, `${REVIEW_DIALOG} input[placeholder="ASIN"]`, ' B0NEW0001 ');
  await click(app, `${REVIEW_DIALOG} li.ant-rate-star:nth-child(4)`);
  await typeInto(app, `${REVIEW_DIALOG} input[placeholder="标题"]`, '还行');
  await typeInto(app, `${REVIEW_DIALOG} textarea[placeholder="评价正文"]`, '盖子有点紧');
  await typeInto(app, `${REVIEW_DIALOG} input[placeholder="评价人（将自动脱敏）"]`, '   ');
  await shoot(t, app, 'review-dialog');
  await click(app, okButton(REVIEW_DIALOG));
  await waitToast(app, '已录入（评价人已脱敏）');
  assert.equal(
    (await rec.last('add_review')).text,
    `{"cmd":"add_review","args":{"input":{"storeId":"${first.id}","asin":"B0NEW0001","rating":4,"title":"还行","body":"盖子有点紧"}}}`,
  );
  await modalClosed(app, REVIEW_DIALOG);
  await until(app, `document.querySelectorAll('.vl-customer-reviews tr[data-row-key]').length === 2`, 'two reviews');
  await idle(app);
  p = await page(app);
  assert.deepEqual(p.cards, counters(1, 1, 0));
  const added = p.reviews.find((r) => r[1] === 'B0NEW0001');
  assert.deepEqual(added.slice(3), ['还行 盖子有点紧', '—', '—', '待处理', '处理 忽略']);

  // The form was reset; a double click on "录入" records one review.
  await openEntry(app, '录入差评', REVIEW_DIALOG);
  assert.equal(await exec(app, `return document.querySelector('${REVIEW_DIALOG} input[placeholder="ASIN"]').value;`), '');
  assert.equal(await exec(app, `return document.querySelectorAll('${REVIEW_DIALOG} .ant-rate-star-full').length;`), 2);
  await typeInto(app, `${REVIEW_DIALOG} input[placeholder="ASIN"]`, 'B0TWICE001');
  await doubleClick(app, okButton(REVIEW_DIALOG));
  await waitToast(app, '已录入（评价人已脱敏）');
  await modalClosed(app, REVIEW_DIALOG);
  await until(app, `document.querySelectorAll('.vl-customer-reviews tr[data-row-key]').length === 3`, 'three reviews');
  await settle(500);
  assert.equal((await rec.calls('add_review')).length, 2);
  assert.equal((await ok(app, 'list_reviews', { storeId: first.id })).length, 3);

  // Clearing the stars sends rating 0; the refusal keeps the dialog and its content.
  await openEntry(app, '录入差评', REVIEW_DIALOG);
  await typeInto(app, `${REVIEW_DIALOG} input[placeholder="标题"]`, '零星');
  await click(app, `${REVIEW_DIALOG} li.ant-rate-star:nth-child(2)`);
  await until(app, `document.querySelectorAll('${REVIEW_DIALOG} .ant-rate-star-full').length === 0`, 'the stars cleared');
  await click(app, okButton(REVIEW_DIALOG));
  await waitToast(app, '参数无效: rating 应在 1-5');
  assert.equal(JSON.parse((await rec.last('add_review', { count: 3 })).text).args.input.rating, 0);
  await modalOpen(app, REVIEW_DIALOG);
  assert.equal(await exec(app, `return document.querySelector('${REVIEW_DIALOG} input[placeholder="标题"]').value;`), '零星');
  await click(app, cancelButton(REVIEW_DIALOG));
  await modalClosed(app, REVIEW_DIALOG);

  // "处理" on the demo review: handled, no longer counted.
  await click(app, `tr[data-row-key="${demoReview.id}"] td:last-child .ant-btn`);
  assert.equal((await rec.last('set_review_status')).text, `{"cmd":"set_review_status","args":{"id":"${demoReview.id}","status":"handled"}}`);
  await until(app, `document.querySelector('tr[data-row-key="${demoReview.id}"]')?.innerText.includes('已处理')`, 'the review handled');
  await idle(app);
  // The review recorded twice over has the default rating 2 and still counts.
  assert.deepEqual((await page(app)).cards, counters(1, 1, 0));

  // Review row menu.
  assert.deepEqual(await openMenu(app, demoReview.id), ['复制评价内容', '复制 ASIN', '在亚马逊查看']);
  await pickMenu(app, '复制评价内容');
  await waitToast(app, '已复制评价');
  const newRow = added[0];
  assert.deepEqual(await openMenu(app, newRow), ['标记已处理', '忽略', '复制评价内容', '复制 ASIN', '在亚马逊查看']);
  await pickMenu(app, '在亚马逊查看');
  const storefront = { US: 'amazon.com', DE: 'amazon.de', JP: 'amazon.co.jp' }[first.countryCode];
  assert.deepEqual(await urls.waitFor(1), [`https://www.${storefront}/dp/B0NEW0001`]);
  await openMenu(app, newRow);
  await pickMenu(app, '忽略');
  await until(app, `document.querySelector('tr[data-row-key="${newRow}"]')?.innerText.includes('已忽略')`, 'the review ignored');

  // A review deleted meanwhile.
  const twice = (await page(app)).reviews.find((r) => r[1] === 'B0TWICE001')[0];
  await sql(home, `DELETE FROM review_alert WHERE id = '${twice}';`);
  await click(app, `tr[data-row-key="${twice}"] td:last-child .ant-btn`);
  await waitToast(app, `未找到: 差评不存在: ${twice}`);

  // Messages: blanks are refused, AI drafting warns and keeps the box, the reply is sent trimmed.
  await tab(app, '买家消息');
  const [demoMessage] = await ok(app, 'list_buyer_messages', { storeId: first.id });
  p = await page(app);
  assert.deepEqual(p.messages, [[demoMessage.id, `${demoMessage.buyer} ${first.countryCode}-2026-0001`, '包裹还没到 下单一周了物流还没更新，请帮忙查一下', '待处理', '2026-06-20', '回复']]);
  assert.ok(demoMessage.buyer.endsWith('@example.com') && demoMessage.buyer.startsWith('d*'), demoMessage.buyer);
  await shoot(t, app, 'seeded-messages');
  assert.deepEqual(await openMenu(app, demoMessage.id), ['回复', '复制订单号']);
  await pickMenu(app, '复制订单号');
  await waitToast(app, '已复制订单号');

  await click(app, `tr[data-row-key="${demoMessage.id}"] td:last-child .ant-btn`);
  await modalOpen(app, REPLY_DIALOG);
  assert.equal(await replyBox(app), '');
  const dialogText = await exec(app, `return document.querySelector('${REPLY_DIALOG}').innerText;`);
  for (const s of [`${demoMessage.buyer} · 包裹还没到`, '下单一周了物流还没更新，请帮忙查一下', '回复内容', 'AI 起草', 'AI 起草需在「设置 → 模型配置」配置 LLM Key（送 LLM 前正文脱敏）；实际发送经 SP-API 消息接口（待接入）', '取消', '发送回复']) {
    assert.ok(dialogText.includes(s), s);
  }
  await typeInto(app, `${REPLY_DIALOG} textarea`, '   ');
  await rec.clear();
  await click(app, okButton(REPLY_DIALOG));
  await waitToast(app, '请填写回复内容');
  await typeInto(app, `${REPLY_DIALOG} textarea`, 'thanks ');
  await click(app, `//div[contains(@class, 'vl-customer-reply-dialog')]//button[normalize-space(.)='AI 起草']`, { xpath: true });
  await waitToast(app, '未配置 LLM Key：请在「设置 → 模型配置」填入后再用 AI 起草');
  assert.equal((await rec.last('generate_message_reply')).text, `{"cmd":"generate_message_reply","args":{"id":"${demoMessage.id}"}}`);
  assert.equal(await replyBox(app), '   thanks ');
  assert.equal((await exec(app, `return [...document.querySelectorAll('.ant-message-notice-warning')].map((e) => e.innerText.trim());`)).includes('未配置 LLM Key：请在「设置 → 模型配置」填入后再用 AI 起草'), true);
  await shoot(t, app, 'reply-dialog');
  assert.equal((await rec.calls('send_message_reply')).length, 0);
  await doubleClick(app, okButton(REPLY_DIALOG));
  await waitToast(app, '已发送（人工确认）');
  assert.deepEqual((await rec.calls('send_message_reply')).map((c) => c.text), [`{"cmd":"send_message_reply","args":{"id":"${demoMessage.id}","reply":"thanks"}}`]);
  await modalClosed(app, REPLY_DIALOG);
  await until(app, `document.querySelector('tr[data-row-key="${demoMessage.id}"]')?.innerText.includes('已回复')`, 'the message answered');
  await idle(app);
  p = await page(app);
  assert.deepEqual(p.cards, counters(0, 0, 1));
  assert.equal(p.messages[0].at(-1), '查看');
  await click(app, `tr[data-row-key="${demoMessage.id}"] td:last-child .ant-btn`);
  await modalOpen(app, REPLY_DIALOG);
  assert.equal(await replyBox(app), 'thanks');
  assert.equal(await exec(app, `return document.querySelector('${okButton(REPLY_DIALOG)}').innerText.trim();`), '重新发送');
  await click(app, `${REPLY_DIALOG} .ant-modal-close`);
  await modalClosed(app, REPLY_DIALOG);

  // A hand-entered message: no time of receipt, "待处理"; with a draft it opens with the draft.
  await rec.clear();
  await openEntry(app, '录入消息', MESSAGE_DIALOG);
  await typeInto(app, `${MESSAGE_DIALOG} input[placeholder="买家（将自动脱敏，可填姓名/邮箱）"]`, ' amy lee ');
  await typeInto(app, `${MESSAGE_DIALOG} input[placeholder="主题"]`, 'invoice');
  await typeInto(app, `${MESSAGE_DIALOG} textarea[placeholder="消息正文"]`, 'please send it');
  assert.deepEqual(await fieldValues(app, MESSAGE_DIALOG), [' amy lee ', '', 'invoice', 'please send it']);
  await shoot(t, app, 'message-dialog');
  await doubleClick(app, okButton(MESSAGE_DIALOG));
  await waitToast(app, '已录入（买家信息已脱敏）');
  await modalClosed(app, MESSAGE_DIALOG);
  assert.equal((await rec.last('save_buyer_message')).text, `{"cmd":"save_buyer_message","args":{"input":{"storeId":"${first.id}","buyer":"amy lee","subject":"invoice","body":"please send it"}}}`);
  await until(app, `document.querySelectorAll('.vl-customer-messages tr[data-row-key]').length === 2`, 'two messages');
  await idle(app);
  assert.equal((await rec.calls('save_buyer_message')).length, 1);
  p = await page(app);
  assert.deepEqual(p.cards, counters(0, 1, 1));
  const handEntered = p.messages.find((m) => m[0] !== demoMessage.id);
  assert.deepEqual(handEntered.slice(1), ['a****** —', 'invoice please send it', '待处理', '—', '回复']);
  await okVlcall(home, 'set_message_draft', { id: handEntered[0], draft: '您好，发票已开具' });
  await goTo(app, '/');
  await waitText(app, '多店聚合驾驶舱');
  await goTo(app, '/customer');
  await idle(app);
  await tab(app, '买家消息');
  await until(app, `document.querySelector('tr[data-row-key="${handEntered[0]}"]')?.innerText.includes('草稿')`, 'the drafted message');
  await click(app, `tr[data-row-key="${handEntered[0]}"] td:last-child .ant-btn`);
  await modalOpen(app, REPLY_DIALOG);
  assert.equal(await replyBox(app), '您好，发票已开具');
  await click(app, cancelButton(REPLY_DIALOG));
  await modalClosed(app, REPLY_DIALOG);

  // Another store: its three lists; a failing list keeps what is shown.
  await rec.clear();
  await pickStore(app, `${second.displayName}（${second.countryCode}）`);
  for (const cmd of ['list_reviews', 'list_buyer_messages', 'customer_stats']) {
    assert.equal((await rec.last(cmd)).text, `{"cmd":"${cmd}","args":{"storeId":"${second.id}"}}`);
  }
  await until(app, `document.querySelectorAll('.vl-customer-messages tr[data-row-key]').length === 1`, "the second store's message");
  await idle(app);
  assert.deepEqual((await page(app)).cards, counters(1, 1, 0));
  const undo = await breakTable(home, 'buyer_message');
  const failure = await app.invoke('list_buyer_messages', { storeId: first.id });
  await pickStore(app, `${first.displayName}（${first.countryCode}）`);
  await waitToast(app, failure.error.message);
  assert.ok(failure.error.message.startsWith('数据库错误: '), failure.error.message);
  await idle(app);
  p = await page(app);
  assert.deepEqual(p.cards, counters(1, 1, 0));
  assert.equal(p.messages.length, 1);
  await undo();
  await shootSizes(t, app, 'seeded');
}, { timeout: 240000 });
