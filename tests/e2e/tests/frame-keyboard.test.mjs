// The frame by keyboard: Tab reaches every control of the header, the
// window buttons included, and each shows a visible focus style; dialogs
// open with focus on their main choice, not on their close icon.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { click, clickText, exec, popupSettled, resizeWindow, setTheme, settle, startPages, until, waitNoText, waitText } from './pages-support.mjs';

async function press(app, key) {
  await app.session('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
  });
}
const TAB = '\uE004';
const ESCAPE = '\uE00C';

/** The focused element: its name, whether it is keyboard focus, and how that shows. */
const focused = (app) =>
  exec(
    app,
    `const e = document.activeElement;
     if (!e || e === document.body) return null;
     // A select's text field takes the focus; the select shows it.
     const s = getComputedStyle(e.closest('.ant-select') || e);
     const outline = s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 1;
     return {
       name: e.getAttribute('aria-label') || e.innerText.trim().split('\\n')[0] || e.className.toString(),
       inHeader: !!e.closest('.vl-header'),
       inSidebar: !!e.closest('.vl-sidebar'),
       windowButton: e.classList.contains('vl-window-button'),
       focusVisible: e.matches(':focus-visible'),
       outline,
       outlineColour: s.outlineColor,
       // The library marks some controls with a glow instead of an outline.
       visible: outline || (s.boxShadow !== 'none' && s.boxShadow !== ''),
     };`,
  );

test('frame: Tab walks the header to the window buttons, each with a visible focus outline, in both themes', async (t) => {
  const app = await startPages(t);
  await resizeWindow(app, 900, 600);
  for (const theme of ['light', 'dark']) {
    await setTheme(app, theme);
    await exec(app, `document.activeElement?.blur(); document.body.focus();`);
    const seen = [];
    for (let i = 0; i < 40; i++) {
      await press(app, TAB);
      await settle(150);
      let f = await focused(app);
      if (!f) continue;
      // Controls ease their styles in (the window buttons every property,
      // their outline as well): give the style time to arrive.
      for (let k = 0; ((f.windowButton && !f.outline) || !f.visible) && k < 10; k++) {
        await settle(200);
        f = await focused(app);
      }
      seen.push(f);
      if (f.name === '关闭') break;
    }
    const header = seen.filter((f) => f.inHeader);
    const windowButtons = header.filter((f) => f.windowButton);
    assert.deepEqual(windowButtons.map((f) => f.name), ['最小化', '最大化', '关闭'], theme);
    for (const f of windowButtons) {
      assert.equal(f.focusVisible, true, `${theme} ${f.name}: keyboard focus`);
      assert.equal(f.outline, true, `${theme} ${f.name}: an outline`);
      assert.notEqual(f.outlineColour, 'rgba(0, 0, 0, 0)', `${theme} ${f.name}`);
    }
    // Every control of the frame on the way shows where the focus is.
    const names = header.map((f) => f.name);
    // At 900 px the sidebar starts folded, so its button offers to open it.
    assert.ok(names.includes('收起侧栏') || names.includes('展开侧栏'), `${theme}: the sidebar button reached (${names})`);
    for (const n of ['新手引导', '告警通知', '设置']) assert.ok(names.includes(n), `${theme}: ${n} reached (${names})`);
    const hidden = seen.filter((f) => !f.visible).map((f) => f.name);
    assert.deepEqual(hidden, [], `${theme}: focus without a visible style`);
    await app.screenshot(t.artifact(`focus-close-${theme}.png`));
  }
}, { timeout: 150000 });

const activeInDialog = (app) =>
  exec(
    app,
    `const e = document.activeElement;
     return { text: e.innerText?.trim().split('\\n')[0] ?? '', className: e.className.toString(), closeIcon: !!e.closest('.ant-modal-close'), placeholder: e.getAttribute('placeholder') };`,
  );

test('frame: dialogs open with focus on their main choice or first field, not on the close icon', async (t) => {
  const app = await startPages(t, { welcome: true });
  await waitText(app, '欢迎使用 Velstrand 岭帆');
  await settle(800);
  let a = await activeInDialog(app);
  assert.equal(a.closeIcon, false);
  assert.match(a.className, /vl-welcome-choice/);
  assert.equal(a.text, '先载入演示数据体验');
  await clickText(app, '稍后再说');
  await waitNoText(app, '欢迎使用 Velstrand 岭帆');

  await click(app, '[data-tour="help"] button');
  await popupSettled(app);
  await clickText(app, '接入亚马逊店铺');
  await waitText(app, '接入前请确认');
  await settle(800);
  a = await activeInDialog(app);
  assert.equal(a.closeIcon, false);
  assert.equal(a.text.replace(/\s/g, ''), '下一步');
  // On the form's step the first field takes the focus.
  for (let i = 0; i < 3; i++) {
    await clickText(app, '下一步');
    await settle(300);
  }
  await until(app, `document.activeElement?.getAttribute('placeholder') === '如：美国主店'`, 'focus in the store name');
  await press(app, ESCAPE);
  await waitNoText(app, '接入前请确认');
});
