// Geometry checks of the frame and the pages, measured in the real window:
// bounding boxes against the window and against each other, and how much of
// a cut text still shows.
import { click, exec, until } from './pages-support.mjs';

// 60 characters, wider than any column or the switcher can show whole.
export const LONG_NAME = '北美旗舰店超长名称用于检验标题栏在最小窗口下的收缩与省略效果'.padEnd(56, '店') + 'Long';

/**
 * Page-side: width of the first `n` characters of an element's text in its
 * own font. Measured on a canvas: WebKit clips a range's boxes at an
 * ellipsis, so the laid-out text cannot tell how wide the cut part is.
 */
export const PREFIX_WIDTH = `
const vlPrefixWidth = (el, n) => {
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  let text = walker.nextNode();
  while (text && !text.data.trim()) text = walker.nextNode();
  if (!text) return 0;
  const ctx = document.createElement('canvas').getContext('2d');
  const s = getComputedStyle(el);
  ctx.font = s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
  return ctx.measureText([...text.data.trim()].slice(0, n).join('')).width;
};`;

/**
 * The header's controls, each with its box, plus what the store switcher
 * shows. `overlaps` names every pair of controls whose boxes intersect.
 */
export const headerGeometry = (app) =>
  exec(
    app,
    `${PREFIX_WIDTH}
     const W = innerWidth, H = innerHeight;
     const pick = (sel) => document.querySelector('.vl-header ' + sel);
     const named = {
       toggle: pick('.vl-sidebar-toggle'),
       switcher: pick('.vl-store-button'),
       group: pick('.vl-group-filter'),
       date: pick('.vl-date-range'),
       help: pick('[data-tour="help"] button'),
       bell: pick('button[aria-label="告警通知"]'),
       pill: pick('.titlebar-version-btn, .update-badge'),
       theme: pick('button[aria-label$="主题"], button[aria-label="跟随系统"]'),
       settings: pick('button[aria-label="设置"]'),
       minimise: pick('.vl-window-button[aria-label="最小化"]'),
       maximise: pick('.vl-window-button[aria-label="最大化"], .vl-window-button[aria-label="还原"]'),
       close: pick('.vl-window-button[aria-label="关闭"]'),
     };
     const boxes = {};
     const missing = [];
     const outside = [];
     for (const [k, e] of Object.entries(named)) {
       if (!e) { missing.push(k); continue; }
       const r = e.getBoundingClientRect();
       boxes[k] = [r.left, r.top, r.right, r.bottom].map((v) => Math.round(v * 10) / 10);
       if (!(r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= W + 0.5 && r.bottom <= H)) outside.push(k);
     }
     const keys = Object.keys(boxes);
     const overlaps = [];
     for (let i = 0; i < keys.length; i++)
       for (let j = i + 1; j < keys.length; j++) {
         const a = boxes[keys[i]], b = boxes[keys[j]];
         const w = Math.min(a[2], b[2]) - Math.max(a[0], b[0]);
         const h = Math.min(a[3], b[3]) - Math.max(a[1], b[1]);
         if (w > 0.5 && h > 0.5) overlaps.push(keys[i] + '/' + keys[j] + ' by ' + Math.round(w) + ' px');
       }
     const label = pick('.vl-store-label');
     const ellipsisWidth = (e) => {
       const ctx = document.createElement('canvas').getContext('2d');
       const s = getComputedStyle(e);
       ctx.font = s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
       return ctx.measureText('…').width;
     };
     const count = pick('.vl-store-count');
     const countBox = count && count.getBoundingClientRect();
     const button = named.switcher.getBoundingClientRect();
     return {
       missing, outside, overlaps, boxes,
       label: label.innerText,
       labelShown: Math.round(label.clientWidth * 10) / 10,
       // Six characters, and the ellipsis after them when the label is longer.
       sixChars: Math.round((vlPrefixWidth(label, 6) + ([...label.innerText].length > 6 ? ellipsisWidth(label) : 0)) * 10) / 10,
       countShown: !!count && countBox.width > 0 && getComputedStyle(count).display !== 'none'
         && countBox.left >= button.left && countBox.right <= button.right,
       group: Math.round(named.group.getBoundingClientRect().width * 10) / 10,
       drag: Math.round(document.querySelector('.vl-drag-area').getBoundingClientRect().width),
       overflow: document.querySelector('.vl-header').scrollWidth - document.querySelector('.vl-header').clientWidth,
     };`,
  );

/** Opens or folds the sidebar with the header's button; waits for the right edge of its menu. */
export async function setSidebar(app, open) {
  const now = await exec(app, `return !document.querySelector('.vl-sidebar').classList.contains('vl-sidebar-collapsed');`);
  if (now !== open) await click(app, '.vl-sidebar-toggle');
  await until(
    app,
    `Math.round(Math.max(...['.vl-sidebar', '.vl-sidebar-panel'].map((s) => document.querySelector(s).getBoundingClientRect().right))) === ${open ? 220 : 60}`,
    open ? 'an open sidebar' : 'a folded sidebar',
  );
}
