// The listing factory in the real program: the store guard without stores,
// draft inputs that leave empty members out, the review states of a draft,
// the compliance box, loading and clearing, failures made real, and
// generation against the stand-in model provider on 127.0.0.1. Leaves
// screenshots in both themes at both window sizes under artifacts/.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { defaultChatModel, startProviderStub } from '../lib/provider.mjs';
import { CallRecorder } from '../lib/recorders.mjs';
import {
  addStore,
  breakTable,
  chooseOption,
  click,
  clickMenuItem,
  exec,
  find,
  goTo,
  ok,
  okVlcall,
  reload,
  rightClick,
  settle,
  shootSizes,
  startPages,
  until,
  waitText,
  waitToast,
} from './pages-support.mjs';

const F = {
  name: 'input[placeholder="不锈钢真空保温水杯 600ml"]',
  asins: 'input[placeholder="B08X9K2L, B07QM2RT"]',
  points: 'textarea[placeholder^="12 小时保温"]',
  keywords: 'input[placeholder^="water bottle, insulated"]',
  title: 'textarea[placeholder="AI 生成或手动填写标题"]',
  bullets: 'textarea[placeholder^="12H HOT"]',
  terms: 'textarea[placeholder="thermos flask, metal water bottle, cold cup"]',
  generate: '.vl-listing-generate',
  clear: '.vl-listing-clear',
  check: '.vl-listing-check-button',
  save: '.vl-listing-save',
};

/** A button of one draft line. */
const clickDraft = (app, id, label) =>
  click(app, `//div[@data-draft-id=${JSON.stringify(id)}]//button[normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true });

const draftOf = async (app, id) => (await page(app)).drafts.find((d) => d.id === id);

const tagIs = (app, id, tag) =>
  until(app, `document.querySelector('.vl-listing-draft[data-draft-id="${id}"] .ant-tag')?.innerText.trim() === '${tag}'`, `${tag} on ${id}`);

/** Replaces a field's text the way a user does: select all, delete, type. */
async function fill(app, selector, text) {
  const id = await find(app, selector);
  await app.session('POST', `/element/${id}/value`, { text: '\uE009a\uE000\uE017' });
  // A line feed is typed as the Enter key.
  if (text) await app.session('POST', `/element/${id}/value`, { text: text.replaceAll('\n', '\uE007') });
}

const values = (app) =>
  exec(app, `const v = (s) => document.querySelector(s).value; return {
    name: v(${JSON.stringify(F.name)}), title: v(${JSON.stringify(F.title)}),
    bullets: v(${JSON.stringify(F.bullets)}), terms: v(${JSON.stringify(F.terms)}),
    keywords: v(${JSON.stringify(F.keywords)}), asins: v(${JSON.stringify(F.asins)}), points: v(${JSON.stringify(F.points)}) };`);

const page = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     const counter = document.querySelector('.vl-listing-counter');
     return {
       store: text(document.querySelector('.vl-listing-store')),
       resultTitle: text(document.querySelector('.vl-listing-result .ant-card-head-title')),
       counter: text(counter), counterColour: counter.style.color,
       checks: [...document.querySelectorAll('.vl-listing-check')].map((c) => [c.dataset.level, c.style.color, text(c)]),
       hint: text(document.querySelector('.vl-listing-hint')),
       drafts: [...document.querySelectorAll('.vl-listing-draft')].map((d) => ({
         id: d.dataset.draftId,
         name: text(d.querySelector('.vl-listing-draft-name')),
         tag: text(d.querySelector('.ant-tag')),
         buttons: [...d.querySelectorAll('button')].map(text),
       })),
       empty: text(document.querySelector('.vl-listing-drafts .ant-empty-description')),
     };`,
  );

const draftLines = async (app, n) =>
  until(app, `document.querySelectorAll('.vl-listing-draft').length === ${n}`, `${n} draft line(s)`);

test('pages: listing factory without stores asks for a store and requests no drafts', async (t) => {
  const app = await startPages(t);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/listing');
  await waitText(app, 'AI Listing 工厂');
  await rec.waitFor('list_stores');
  await settle(500);
  let p = await page(app);
  assert.equal(p.store, '选择店铺');
  assert.equal(p.resultTitle, '生成结果 · 美国站');
  assert.equal(p.empty, '暂无草稿，填写上方产品信息并保存草稿');
  assert.equal(p.hint, '点「合规校验」检测违禁词 / 字符数 / 关键词覆盖');
  assert.deepEqual([p.counter, p.counterColour], ['0 / 200 字符 ✓', 'var(--success)']);
  const text = await app.pageText();
  for (const s of [
    '输入产品信息 / 竞品 ASIN → 一键生成母语级优化 Listing + 合规校验，人工确认后应用',
    '自带 LLM Key · 本地直连 · 前端不碰明文',
    'AI 一键生成需先在「设置 → 模型配置」添加对话模型并设为默认（本地直连、自带 Key）； 合规校验 + 存草稿始终可用',
  ]) {
    assert.ok(text.includes(s), s);
  }
  await shootSizes(t, app, 'empty');

  await fill(app, F.name, '保温杯');
  await click(app, F.generate);
  await waitToast(app, '请先选择应用到的店铺');
  await click(app, F.save);
  await until(app, `[...document.querySelectorAll('.ant-message-notice')].filter((e) => e.innerText.trim() === '请先选择应用到的店铺').length === 2`, 'a second warning');
  await click(app, F.check);
  await waitToast(app, '请先填写标题 / 五点描述再校验');
  const cmds = (await rec.all()).map((c) => c.cmd).filter((c) => !c.startsWith('plugin:'));
  assert.deepEqual(cmds, ['list_stores']);
});

test('pages: listing drafts: empty members left out, confirm and apply, compliance box, load and clear, failures', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'seed_demo_data');
  const stores = await ok(app, 'list_stores');
  const [first, second] = stores;
  await reload(app);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/listing');
  // The first store is selected and its drafts asked for.
  assert.equal((await rec.last('list_listing_drafts')).text, JSON.stringify({ cmd: 'list_listing_drafts', args: { storeId: first.id } }));
  await until(app, `document.querySelector('.vl-listing-store').innerText.trim() === ${JSON.stringify(`${first.displayName}（${first.countryCode}）`)}`, 'the first store selected');

  await click(app, F.save);
  await waitToast(app, '请填写产品名称');

  // Only a product name: no empty members, no title, status 草稿 without review buttons.
  await rec.clear();
  await fill(app, F.name, '  保温杯 ');
  await fill(app, F.asins, '   ');
  await click(app, F.save);
  await waitToast(app, '草稿已保存');
  assert.equal(
    (await rec.last('save_listing_draft')).text,
    JSON.stringify({ cmd: 'save_listing_draft', args: { input: { storeId: first.id, productName: '保温杯', targetLocale: 'en-US' } } }),
  );
  await draftLines(app, 1);
  let p = await page(app);
  assert.deepEqual(p.drafts.map((d) => [d.name, d.tag, d.buttons]), [['保温杯 en-US', '草稿', ['载入']]]);
  const plainId = p.drafts[0].id;

  // The compliance input: trimmed non-blank bullets, keyword list, no empty search terms.
  await click(app, F.clear);
  await fill(app, F.title, 'Steel Bottle');
  await fill(app, F.bullets, ' keeps cold \n\n   \nleak proof\n');
  await fill(app, F.keywords, 'a, ,b');
  await rec.clear();
  await click(app, F.check);
  await until(app, `document.querySelectorAll('.vl-listing-check').length > 0`, 'compliance lines');
  assert.equal(
    (await rec.last('check_listing_compliance')).text,
    JSON.stringify({
      cmd: 'check_listing_compliance',
      args: { input: { title: 'Steel Bottle', bullets: ['keeps cold', 'leak proof'], targetKeywords: ['a', 'b'], targetLocale: 'en-US' } },
    }),
  );
  p = await page(app);
  assert.deepEqual(p.checks, [
    ['pass', 'var(--success)', '无违禁词'],
    ['pass', 'var(--success)', '标题 12/200 字符'],
    ['pass', 'var(--success)', '必埋关键词已全部覆盖'],
    ['warn', 'var(--warning)', '建议补 A+ 图文模块提升转化'],
  ]);

  // A prohibited phrase gives a danger line; a 201-character title the danger counter.
  await fill(app, F.title, 'Best Seller bottle');
  await fill(app, F.terms, 'flask');
  await click(app, F.check);
  await until(app, `document.querySelector('.vl-listing-check[data-level="fail"]')`, 'a failed check');
  p = await page(app);
  assert.equal(p.checks[0][1], 'var(--danger)');
  assert.ok(p.checks[0][2].startsWith('命中违禁/夸大词：'), p.checks[0][2]);
  assert.equal(JSON.parse((await rec.last('check_listing_compliance')).text).args.input.searchTerms, 'flask');
  await fill(app, F.title, ` ${'x'.repeat(201)} `);
  p = await page(app);
  assert.deepEqual([p.counter, p.counterColour], ['201 / 200 字符 ✗', 'var(--danger)']);
  await shootSizes(t, app, 'editing');

  // With a title: 待确认 → 确认 → 已确认 → 应用 → 已应用.
  await fill(app, F.title, 'Steel Bottle');
  await rec.clear();
  await click(app, F.save);
  await draftLines(app, 2);
  const saved = JSON.parse((await rec.last('save_listing_draft')).text).args.input;
  assert.deepEqual(saved, {
    storeId: first.id,
    productName: '保温杯',
    targetLocale: 'en-US',
    targetKeywords: 'a, ,b',
    genTitle: 'Steel Bottle',
    genBullets: 'keeps cold \n\n   \nleak proof',
    genSearchTerms: 'flask',
  });
  p = await page(app);
  const titledId = p.drafts.find((d) => d.id !== plainId).id;
  assert.deepEqual(await draftOf(app, titledId), { id: titledId, name: '保温杯 en-US', tag: '待确认', buttons: ['载入', '确认'] });
  await clickDraft(app, titledId, '确认');
  await waitToast(app, '已确认，可应用到店铺草稿');
  await tagIs(app, titledId, '已确认');
  assert.deepEqual((await draftOf(app, titledId)).buttons, ['载入', '应用']);
  await clickDraft(app, titledId, '应用');
  await waitToast(app, '已应用到店铺草稿');
  await tagIs(app, titledId, '已应用');
  assert.deepEqual((await draftOf(app, titledId)).buttons, ['载入']);
  assert.deepEqual((await rec.calls('confirm_listing_draft')).map((c) => c.text), [JSON.stringify({ cmd: 'confirm_listing_draft', args: { id: titledId } })]);
  assert.deepEqual((await rec.calls('apply_listing_draft')).map((c) => c.text), [JSON.stringify({ cmd: 'apply_listing_draft', args: { id: titledId } })]);

  // Saving the applied draft again puts it back to 待确认; someone confirms it meanwhile.
  await click(app, F.save);
  await tagIs(app, titledId, '待确认');
  assert.equal(JSON.parse((await rec.last('save_listing_draft')).text).args.input.id, titledId);
  await okVlcall(home, 'confirm_listing_draft', { id: titledId });
  await rec.clear();
  await clickDraft(app, titledId, '确认');
  await waitToast(app, '参数无效: 仅「已生成」草稿可确认，当前状态：confirmed');
  await settle(300);
  assert.deepEqual(await rec.calls('list_listing_drafts'), []);
  assert.deepEqual((await draftOf(app, titledId)).buttons, ['载入', '确认']);

  // Loading: the titled draft shows its stored checks at once, the plain one the hint.
  await click(app, F.clear);
  p = await page(app);
  assert.equal(p.hint, '点「合规校验」检测违禁词 / 字符数 / 关键词覆盖');
  assert.deepEqual((await values(app)).title, '');
  await rightClick(app, `.vl-listing-draft[data-draft-id="${titledId}"]`);
  await until(app, `document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu')`, 'the draft menu');
  const items = await exec(
    app,
    `return [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu > li')].map((li) => li.classList.contains('ant-dropdown-menu-item-divider') ? '|' : li.innerText.trim());`,
  );
  assert.deepEqual(items, ['载入到编辑区', '确认', '|', '复制产品名', '复制生成标题']);
  await rec.clear();
  await clickMenuItem(app, '载入到编辑区');
  await until(app, `document.querySelectorAll('.vl-listing-check').length === 4`, 'the stored checks');
  assert.deepEqual(await rec.all(), []);
  assert.deepEqual(await values(app), {
    name: '保温杯',
    title: 'Steel Bottle',
    bullets: 'keeps cold \n\n   \nleak proof',
    terms: 'flask',
    keywords: 'a, ,b',
    asins: '',
    points: '',
  });
  await clickDraft(app, plainId, '载入');
  await until(app, `document.querySelector('.vl-listing-hint')`, 'the hint again');
  assert.equal((await values(app)).title, '');

  // Saving a loaded draft overwrites it.
  await rec.clear();
  await fill(app, F.points, 'light');
  await click(app, F.save);
  await waitToast(app, '草稿已保存');
  assert.equal(JSON.parse((await rec.last('save_listing_draft')).text).args.input.id, plainId);
  await draftLines(app, 2);

  // Failures keep what is shown.
  const restore = await breakTable(home, 'listing_draft');
  const failure = await app.invoke('list_listing_drafts', { storeId: second.id });
  assert.equal(failure.ok, false);
  await exec(app, `document.querySelector('.vl-listing-store').scrollIntoView({ block: 'center' });`);
  await settle(300);
  await chooseOption(app, '.vl-listing-store', `${second.displayName}（${second.countryCode}）`);
  await waitToast(app, failure.error.message);
  assert.equal((await page(app)).drafts.length, 2);
  await click(app, F.save);
  await until(app, `document.querySelectorAll('.ant-message-notice-error').length >= 2`, 'the save error');
  assert.equal((await values(app)).points, 'light');
  await restore();
});

test('pages: listing generation with the stand-in provider; without a default model the inputs stay', async (t) => {
  const home = t.dataHome();
  const endpoint = await startProviderStub(t);
  const app = await startPages(t, { home });
  await ok(app, 'set_current_role', { role: 'viewer' });
  const storeId = await addStore(app, '测试店', 'ATVPDKIKX0DER');
  await reload(app);
  const rec = await CallRecorder.install(app);
  await goTo(app, '/listing');
  await rec.waitFor('list_listing_drafts');
  // The viewer sees every control: nothing on this page is gated.
  assert.equal(await exec(app, `return document.querySelectorAll('.vl-listing [style*="opacity: 0.45"], .vl-listing button:disabled').length;`), 0);
  await fill(app, F.name, '保温杯');
  await fill(app, F.title, 'typed by hand');
  await fill(app, F.keywords, 'bottle');

  // No default chat model: a warning, and nothing typed is lost.
  await click(app, F.generate);
  await until(
    app,
    `[...document.querySelectorAll('.ant-message-notice-warning')].some((e) => e.innerText.trim().startsWith('未配置「chat」默认模型：'))`,
    'the missing-model warning',
  );
  assert.deepEqual(
    (await rec.last('generate_listing')).text,
    JSON.stringify({ cmd: 'generate_listing', args: { input: { storeId, productName: '保温杯', targetLocale: 'en-US', targetKeywords: 'bottle', genTitle: 'typed by hand' } } }),
  );
  assert.equal((await values(app)).title, 'typed by hand');

  // With the stand-in as the default model the texts are filled; the list waits for the next save.
  await defaultChatModel(home, endpoint, 'listing');
  await rec.clear();
  await click(app, F.generate);
  await waitToast(app, '已生成，请人工确认后再应用');
  assert.deepEqual(await values(app), {
    name: '保温杯',
    title: 'Insulated Steel Water Bottle 1L',
    bullets: 'Keeps drinks cold 24h\nLeak-proof lid\nBPA-free steel\nFits cup holders\nEasy to clean',
    terms: 'water bottle insulated flask',
    keywords: 'bottle',
    asins: '',
    points: '',
  });
  assert.deepEqual(await rec.calls('list_listing_drafts'), []);
  assert.equal((await page(app)).drafts.length, 0);
  const drafts = await ok(app, 'list_listing_drafts', { storeId });
  assert.equal(drafts.length, 1);
  await click(app, F.save);
  await draftLines(app, 1);
  assert.equal(JSON.parse((await rec.last('save_listing_draft')).text).args.input.id, drafts[0].id);
  assert.deepEqual((await page(app)).drafts.map((d) => [d.id, d.tag]), [[drafts[0].id, '待确认']]);
  await shootSizes(t, app, 'generated');

  // While a slow generation runs, further clicks send nothing; two quick saves make one call.
  await defaultChatModel(home, endpoint, 'slow');
  await click(app, F.clear);
  await rec.clear();
  await exec(app, `const b = document.querySelector('${F.generate}'); b.click(); b.click();`);
  await click(app, F.generate).catch(() => {});
  await waitToast(app, '已生成，请人工确认后再应用');
  assert.equal((await rec.calls('generate_listing')).length, 1);
  await exec(app, `const b = document.querySelector('${F.save}'); b.click(); b.click();`);
  await draftLines(app, 2);
  await settle(500);
  assert.equal((await rec.calls('save_listing_draft')).length, 1);
  assert.equal((await ok(app, 'list_listing_drafts', { storeId })).length, 2);
}, { timeout: 120000 });
