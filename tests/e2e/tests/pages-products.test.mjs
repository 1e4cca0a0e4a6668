// The products list and the product detail in the real program: demo data
// and fixture products at the highlight boundaries, sorting, the store
// filter as sent, the detail and its not-found view, storefront links
// through the opener, and a failing command.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { CallRecorder, urlRecorder } from '../lib/recorders.mjs';
import { breakTable, chooseOption, click, clickMenuItem, clickText, exec, goTo, ok, okVlcall, settle, shoot, shootSizes, startPages, until, waitText, waitToast } from './pages-support.mjs';

const norm = `const t = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;`;

const list = (app) =>
  exec(
    app,
    `${norm}
     const rows = [...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')];
     return {
       cards: [...document.querySelectorAll('.vl-figure-card')].map(t),
       ids: rows.map((r) => r.dataset.rowKey),
       rows: rows.map((r) => [...r.cells].map(t)),
       // colour of the value span of 可售, 退货率, ACOS and 单品利润
       colours: rows.map((r) => [2, 6, 7, 8].map((i) => r.cells[i].querySelector('span')?.style.color ?? null)),
       total: t(document.querySelector('.ant-pagination-total-text')),
       empty: t(document.querySelector('.ant-table-placeholder')),
     };`,
  );

// WebKitWebDriver ends a right click with a left-button mouseup and a click,
// which would open the row's detail; the menu is opened by its event instead.
// The row is brought into view first, as a user sees it before opening its
// menu: a menu opened below the window's edge cannot be clicked.
const openRowMenu = async (app, rowSelector) => {
  await exec(app, `document.querySelector(${JSON.stringify(rowSelector)}).scrollIntoView({ block: 'center' });`);
  // Let the scroll event pass first: it closes any open row menu.
  await settle(200);
  return exec(
    app,
    `const row = document.querySelector(${JSON.stringify(rowSelector)});
     const r = row.cells[1].getBoundingClientRect();
     row.cells[1].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2 }));`,
  );
};

const rowCount = (app, n) =>
  until(app, `document.querySelectorAll('.ant-table-tbody tr[data-row-key]').length === ${n} && !document.querySelector('.ant-spin-spinning')`, `${n} product rows`);


async function openProducts(app) {
  await goTo(app, '/products');
  await waitText(app, '商品中心');
  await until(app, `document.querySelector('.vl-products') && !document.querySelector('.ant-spin-spinning')`, 'the products page');
  await settle(300);
}

const fixture = (storeId, sku, asin, over) => ({
  input: { storeId, sku, asin, title: `Fixture ${sku}`, price: 10, currency: 'USD', inventory: 500, unitsSold: 10, listingHealth: 'good', ...over },
});

test('pages: products on demo data: rows, cards, prices, highlights at their boundaries and the profit sort', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await openProducts(app);
  let l = await list(app);
  assert.deepEqual(l.cards, ['在售 ASIN 0', '在售 SKU 0', 'Buy Box 占有 0%', 'Listing 异常 0']);
  assert.equal(l.empty, '暂无商品，需接入店铺并同步（SP-API，待 T44）');
  await shootSizes(t, app, 'products-empty');

  await okVlcall(home, 'seed_demo_data');
  await goTo(app, '/');
  await openProducts(app);
  await rowCount(app, 9);
  const products = await ok(app, 'list_products');
  l = await list(app);
  assert.deepEqual(l.ids, products.map((p) => p.id), 'rows in the order of units sold');
  assert.deepEqual(l.cards, ['在售 ASIN 3', '在售 SKU 9', 'Buy Box 占有 33%', 'Listing 异常 6']);
  assert.equal(l.total, '共 9 个 SKU');
  const row = (sku) => l.rows[l.ids.indexOf(products.find((p) => p.sku === sku).id)];
  const colours = (sku) => l.colours[l.ids.indexOf(products.find((p) => p.sku === sku).id)];
  assert.deepEqual(row('US-1001').slice(1), ['$25.99', '1200', '3200', '#1,450', '4.6★', '3.0%', '18.0%', '$6.2', '在售']);
  assert.deepEqual(row('DE-1002').slice(1), ['€48.5', '180', '640', '#8,900', '4.2★', '8.0%', '42.0%', '$3.1', '不活跃']);
  assert.deepEqual(row('JP-1003').slice(1), ['¥19.9', '0', '120', '#22,000', '3.7★', '15.0%', '65.0%', '$-0.8', '被压制']);
  assert.equal(row('JP-1003')[0], '硅胶折叠保鲜盒三件套 B0DEMO0003 · JP-1003');
  assert.deepEqual(colours('JP-1003'), ['var(--danger)', 'var(--danger)', 'var(--danger)', 'var(--danger)']);
  assert.deepEqual(colours('US-1001'), ['', '', '', 'var(--success)']);
  await shootSizes(t, app, 'products-seeded');

  // Fixtures at the boundaries, in the US store.
  const us = (await ok(app, 'list_stores')).find((s) => s.countryCode === 'US').id;
  await okVlcall(home, 'upsert_product', fixture(us, 'FX-A', 'B0FXA', { returnRate: 0.081, acos: 0.25, inventory: 100, unitsSold: 5, unitProfit: 0 }));
  await okVlcall(home, 'upsert_product', fixture(us, 'FX-B', 'B0FXB', { returnRate: 0.08, acos: 0.251, inventory: 99, unitsSold: 4 }));
  await okVlcall(home, 'upsert_product', fixture(us, 'FX-C', 'B0FXC', { returnRate: 0.02, acos: 0.2, inventory: 300, unitsSold: 0, unitProfit: 0 }));
  await goTo(app, '/');
  await openProducts(app);
  await rowCount(app, 12);
  const all = await ok(app, 'list_products');
  l = await list(app);
  const fx = (sku) => l.ids.indexOf(all.find((p) => p.sku === sku).id);
  assert.deepEqual(l.colours[fx('FX-A')].slice(0, 3), ['', 'var(--danger)', 'var(--warning)']);
  assert.deepEqual(l.colours[fx('FX-B')].slice(0, 3), ['var(--danger)', '', 'var(--danger)']);
  assert.deepEqual(l.colours[fx('FX-C')].slice(0, 3), ['', '', '']);
  assert.equal(l.rows[fx('FX-B')][8], '—');

  // 利润排序: the product without a unit profit sits among the zeros, after every positive one.
  await chooseOption(app, '.vl-products-sort', '利润排序');
  l = await list(app);
  const skuOf = (id) => all.find((p) => p.id === id).sku;
  const order = l.ids.map(skuOf);
  assert.deepEqual(order.slice(6, 9), ['FX-A', 'FX-B', 'FX-C']);
  assert.ok(order.slice(0, 6).every((s) => s.endsWith('1001') || s.endsWith('1002')), order.join());
  assert.ok(order.slice(9).every((s) => s.endsWith('1003')), order.join());
  // Search and status filter leave the cards alone.
  await chooseOption(app, '.vl-products-status', '被压制');
  await rowCount(app, 3);
  assert.deepEqual((await list(app)).cards, ['在售 ASIN 6', '在售 SKU 12', 'Buy Box 占有 25%', 'Listing 异常 6']);
});

test('pages: products store filter as sent, detail, not-found views and storefront links', async (t) => {
  const home = t.dataHome();
  const urls = urlRecorder(t, home);
  const app = await startPages(t, { home, env: urls.env });
  await okVlcall(home, 'seed_demo_data');
  const stores = await okVlcall(home, 'list_stores');
  const [us, de, jp] = ['US', 'DE', 'JP'].map((c) => stores.find((s) => s.countryCode === c));
  await okVlcall(home, 'upsert_product', fixture(us.id, 'FX-0', 'B0FX0', { inventory: 90, unitsSold: 0 }));
  // The JP store leaves before the page loads its stores; its products stay.
  await okVlcall(home, 'delete_store', { id: jp.id });

  const rec = await CallRecorder.install(app);
  await openProducts(app);
  await rowCount(app, 10);
  assert.equal((await rec.last('list_products')).text, '{"cmd":"list_products","args":{}}');
  await rec.clear();
  await chooseOption(app, '.vl-store-filter', `${de.displayName}（DE）`);
  assert.equal((await rec.last('list_products')).text, JSON.stringify({ cmd: 'list_products', args: { storeId: de.id } }));
  await rowCount(app, 3);
  await rec.clear();
  await chooseOption(app, '.vl-store-filter', '全部店铺');
  assert.equal((await rec.last('list_products')).text, '{"cmd":"list_products","args":{}}');
  await rowCount(app, 10);

  // The storefront of the row's store; the US one for a store not in the list.
  const products = await ok(app, 'list_products');
  const byS = (sku) => products.find((p) => p.sku === sku);
  // A menu still sliding in can swallow the click on a loaded machine: open
  // it again until the link is opened (once).
  const openAmazon = async (sku, count) => {
    for (let attempt = 0; ; attempt++) {
      await openRowMenu(app, `tr[data-row-key="${byS(sku).id}"]`);
      await clickMenuItem(app, '在亚马逊查看');
      try {
        return await urls.waitFor(count, 8000);
      } catch (e) {
        if (attempt === 2) throw e;
      }
    }
  };
  await openAmazon('DE-1002', 1);
  assert.deepEqual(await openAmazon('JP-1003', 2), ['https://www.amazon.de/dp/B0DEMO0002', 'https://www.amazon.com/dp/B0DEMO0003']);

  // A row click opens the detail at its encoded address (the row menus above
  // scrolled the list; the row is brought back from under the header).
  await exec(app, `document.querySelector('tr[data-row-key="${byS('US-1001').id}"]').scrollIntoView({ block: 'center' });`);
  await settle(200);
  await click(app, `tr[data-row-key="${byS('US-1001').id}"] td:nth-child(3)`);
  await until(app, `location.hash === ${JSON.stringify(`#/products/B0DEMO0001?store=${encodeURIComponent(us.id)}`)}`, 'the detail address');
  await waitText(app, '可售天数');
  const kv = () =>
    exec(app, `${norm} return [...document.querySelectorAll('.vl-products-kv')].map(t);`);
  assert.deepEqual((await kv()).slice(0, 3), ['可售 1200', '可售天数 11 天', '建议补货 待预测（T39）']);
  assert.equal((await kv())[3], '评分 4.6 ★');
  await waitText(app, 'ASIN B0DEMO0001 · SKU US-1001 · 售价 $25.99');
  await shootSizes(t, app, 'product-detail');
  await clickText(app, '看 Listing');
  await waitToast(app, 'Listing 直链待接入');

  await goTo(app, `/products/B0FX0?store=${encodeURIComponent(us.id)}`);
  await until(app, `[...document.querySelectorAll('.vl-products-kv')].some((e) => e.innerText.replace(/\\s+/g, ' ').trim() === '可售天数 —')`, '可售天数 —');

  // Without ?store: the not-found view at once, no call.
  await rec.clear();
  await goTo(app, '/products/B0DEMO0001');
  await waitText(app, '未找到商品 B0DEMO0001（需接入店铺并同步数据）');
  await settle(500);
  assert.deepEqual(await rec.calls('get_product'), []);
  await shoot(t, app, 'product-not-found');

  // An ASIN the store does not have: the command's text and the not-found view.
  await goTo(app, `/products/B0NOPE?store=${encodeURIComponent(us.id)}`);
  await waitToast(app, '未找到: 商品 B0NOPE 不存在');
  await waitText(app, '未找到商品 B0NOPE（需接入店铺并同步数据）');
  assert.equal((await rec.last('get_product')).text, JSON.stringify({ cmd: 'get_product', args: { storeId: us.id, asin: 'B0NOPE' } }));
  await clickText(app, '返回商品中心');
  await until(app, `location.hash === '#/products'`, 'back to the list');

  // A failing list_products: one error toast, the previous rows kept.
  await rowCount(app, 10);
  const restore = await breakTable(home, 'product');
  const failure = await app.invoke('list_products');
  await chooseOption(app, '.vl-store-filter', `${us.displayName}（US）`);
  await waitToast(app, failure.error.message);
  await settle(300);
  assert.equal((await list(app)).ids.length, 10);
  await restore();
});

test('pages: a storefront link the opener cannot open asks to copy the ASIN', async (t) => {
  const home = t.dataHome();
  const failing = urlRecorder(t, home, { failing: true });
  const app = await startPages(t, { home, env: failing.env });
  await okVlcall(home, 'seed_demo_data');
  await openProducts(app);
  await rowCount(app, 9);
  await openRowMenu(app, '.ant-table-tbody tr[data-row-key]');
  await clickMenuItem(app, '在亚马逊查看');
  await waitToast(app, '无法打开链接，请手动复制 ASIN 到浏览器');
});
