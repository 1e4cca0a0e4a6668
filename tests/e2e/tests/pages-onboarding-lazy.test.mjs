// The onboarding dialogs are not part of the first screen: their scripts are
// fetched on their first opening, and from then on they stay mounted, so
// closing plays the dialog's animation and opening again needs no fetch.
import assert from 'node:assert/strict';
import { test } from '../lib/harness.mjs';
import { click, clickText, exec, settle, startPages, until, waitNoText, waitText } from './pages-support.mjs';

/**
 * The onboarding scripts the page has asked for: the index page's preloads,
 * and those the loader adds for each module it fetches (WebKit keeps no
 * resource timing entries for the program's own scheme).
 */
const fetchedOnboarding = (app) =>
  exec(
    app,
    `return [...document.querySelectorAll('link[rel="modulepreload"], script[src]')]
       .map((e) => (e.getAttribute('href') || e.getAttribute('src')).split('/').pop())
       .filter((n) => /^(WelcomeDialog|GuidedTour|StoreConnectWizard)-/.test(n))
       .map((n) => n.split('-')[0]).sort();`,
  );

// Records every motion class (appear, enter, leave) that a dialog element carries.
const WATCH_MOTION = `
  window.__vlMotion = [];
  const note = (el) => {
    const m = (el.getAttribute && el.getAttribute('class') || '').match(/\\bant-(zoom|fade)-(appear|enter|leave)\\b/g);
    if (m) window.__vlMotion.push(...m);
  };
  new MutationObserver((records) => {
    for (const r of records) {
      note(r.target);
      for (const n of r.addedNodes) {
        if (n.nodeType !== 1) continue;
        note(n);
        n.querySelectorAll('[class*="-appear"], [class*="-enter"], [class*="-leave"]').forEach(note);
      }
    }
  }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  return true;`;

const motion = (app) => exec(app, `const m = window.__vlMotion; window.__vlMotion = []; return [...new Set(m)].sort();`);

const visibleModals = `[...document.querySelectorAll('.ant-modal-wrap')].filter((w) => getComputedStyle(w).display !== 'none').length`;

async function openFromHelp(app, item) {
  await click(app, '[data-tour="help"] button');
  await settle(500);
  await clickText(app, item, { timeout: 5000 });
}

test('pages: the wizard and the tour are fetched on their first opening; the wizard zooms out on closing and in on every opening', async (t) => {
  const app = await startPages(t);
  await settle(1000);
  assert.deepEqual(await fetchedOnboarding(app), [], 'nothing of the onboarding before its first opening');
  await exec(app, WATCH_MOTION);

  await openFromHelp(app, '接入亚马逊店铺');
  await waitText(app, '接入前请确认');
  assert.deepEqual(await fetchedOnboarding(app), ['StoreConnectWizard']);
  await settle(800);
  assert.ok((await motion(app)).includes('ant-zoom-appear'), 'the wizard zooms in');

  await click(app, '.ant-modal-close');
  await until(app, `${visibleModals} === 0`, 'the wizard to close');
  // The wizard drops its content when hidden, but only after zooming out.
  assert.ok((await motion(app)).includes('ant-zoom-leave'), 'the wizard zooms out');

  // Opening again: the same dialog, animated again, nothing fetched anew.
  await openFromHelp(app, '接入亚马逊店铺');
  await waitText(app, '接入前请确认');
  await settle(800);
  const again = await motion(app);
  assert.ok(again.includes('ant-zoom-appear') || again.includes('ant-zoom-enter'), `the wizard zooms in again: ${again}`);
  await click(app, '.ant-modal-close');
  await until(app, `${visibleModals} === 0`, 'the wizard to close again');

  await openFromHelp(app, '功能导览');
  await until(app, `document.querySelector('.ant-tour-title')?.innerText === '30 秒认识界面'`, 'the tour');
  assert.deepEqual(await fetchedOnboarding(app), ['GuidedTour', 'StoreConnectWizard']);
  await click(app, '.ant-tour-close');
  await until(app, `!document.querySelector('.ant-tour:not(.ant-tour-hidden)')`, 'the tour to close');
  await openFromHelp(app, '功能导览');
  await until(app, `document.querySelector('.ant-tour-title')?.innerText === '30 秒认识界面'`, 'the tour again');
});

test('pages: the welcome dialog of a first start closes with its animation and stays mounted', async (t) => {
  const app = await startPages(t, { welcome: true });
  await waitText(app, '欢迎使用 Velstrand 岭帆');
  assert.deepEqual(await fetchedOnboarding(app), ['WelcomeDialog']);
  await settle(800);
  await exec(app, WATCH_MOTION);
  await clickText(app, '稍后再说');
  await waitNoText(app, '欢迎使用 Velstrand 岭帆');
  await until(app, `${visibleModals} === 0`, 'the welcome dialog to close');
  assert.ok((await motion(app)).includes('ant-zoom-leave'), 'the welcome dialog zooms out');
  assert.equal(await exec(app, `return document.querySelectorAll('.ant-modal-wrap').length;`), 1, 'the closed dialog stays mounted');
});
