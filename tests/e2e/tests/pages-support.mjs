// Helpers for the page tests: real pointer and keyboard input through
// WebDriver, waiting on page state, and direct access to the test's database.
import path from 'node:path';
import { dataDirOf, vlcall } from '../lib/app.mjs';
import { sh, sleep, waitFor, xdotool } from '../lib/x11.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/** XPath of the innermost element whose own text is exactly `text`. */
export const textXPath = (text) => `//*[normalize-space(text())=${JSON.stringify(text)}]`;

export async function find(app, selector, { xpath = false, timeout = 10000 } = {}) {
  let last = '';
  return waitFor(
    async () => {
      try {
        const el = await app.session('POST', '/element', {
          using: xpath ? 'xpath' : 'css selector',
          value: selector,
        });
        return el[ELEMENT];
      } catch (e) {
        last = e.message;
        return null;
      }
    },
    { timeout, what: `element ${selector}` },
  ).catch((e) => {
    throw new Error(`${e.message} (${last})`);
  });
}

export const findText = (app, text, opts) => find(app, textXPath(text), { ...opts, xpath: true });

// What an element's place on screen depends on: its own and its ancestors'
// rc-motion phases and running (finite) animations or transitions. Returns
// false while something moves it, else its box, so two equal boxes in a row
// mean it is at rest.
const RESTING_BOX = `
  const el = arguments[0];
  if (!el.isConnected) return 'gone';
  for (let e = el; e; e = e.parentElement) {
    if (typeof e.className === 'string' && /-(enter|appear|leave)\\b/.test(e.className)) return false;
  }
  const moving = document.getAnimations().some((a) =>
    a.playState === 'running' && a.effect && a.effect.target && a.effect.target.contains(el) &&
    a.effect.getComputedTiming().iterations !== Infinity);
  if (moving) return false;
  const r = el.getBoundingClientRect();
  return [r.x, r.y, r.width, r.height].join(' ');`;

/**
 * Waits until the element stops moving: a dialog zooms in from the pointer
 * and a pop-up slides in. WebDriver aims at where the element is when it
 * looks, and the press lands a moment later, so a click during the motion
 * hits the mask or the dialog's margin (a loaded machine stretches the
 * motion to seconds). Gives up quietly after `timeout`; the click then
 * fails or lands as it would have.
 */
async function atRest(app, id, timeout = 10000) {
  const end = Date.now() + timeout;
  let last = null;
  while (Date.now() < end) {
    const box = await app.execute(RESTING_BOX, { [ELEMENT]: id }).catch(() => 'gone');
    if (box === 'gone') return;
    if (box && box === last) return;
    last = box;
    await sleep(50);
  }
}

/**
 * Clicks the element `locate` finds, once it is at rest. While a dialog or
 * pop-up is still sliding in, WebDriver calls its content "not interactable"
 * (or the element is replaced meanwhile); on a loaded machine that lasts a
 * while, so the click is retried until it lands or 10 s have passed.
 */
async function clickWhenReady(app, locate) {
  const end = Date.now() + 10000;
  for (;;) {
    const id = await locate();
    await atRest(app, id);
    try {
      await app.whileRepainting(() => app.session('POST', `/element/${id}/click`, {}));
      return;
    } catch (e) {
      const passing = /not interactable|stale element|click intercepted/.test(e.message);
      if (!passing || Date.now() > end) throw e;
      await sleep(200);
    }
  }
}

/** A real click (WebDriver moves the pointer to the element's centre). */
export const click = (app, selector, opts) => clickWhenReady(app, () => find(app, selector, opts));

export const clickText = (app, text, opts) => clickWhenReady(app, () => findText(app, text, opts));

/** A real right click on the element (opens the page's own row menus). */
export async function rightClick(app, selector, opts) {
  const id = await find(app, selector, opts);
  await atRest(app, id);
  // Pointer actions do not scroll the element into view as clicks do; and
  // WebKit refuses table rows as an action origin, so aim at the centre.
  const [x, y] = await app.execute(
    `const e = arguments[0]; e.scrollIntoView({ block: 'center' });
     const r = e.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
    { [ELEMENT]: id },
  );
  // Let the scroll event pass first: it closes any open row menu.
  await sleep(200);
  await app.session('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', x, y, origin: 'viewport' },
          { type: 'pointerDown', button: 2 },
          { type: 'pointerUp', button: 2 },
        ],
      },
    ],
  });
}

/** A real double click with the pointer on the element's centre. */
export async function doubleClick(app, selector, opts) {
  const id = await find(app, selector, opts);
  await atRest(app, id);
  const press = [
    { type: 'pointerDown', button: 0 },
    { type: 'pointerUp', button: 0 },
  ];
  await app.session('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', x: 0, y: 0, origin: { [ELEMENT]: id } }, ...press, ...press],
      },
    ],
  });
}

export async function typeInto(app, selector, text) {
  const id = await find(app, selector);
  await app.session('POST', `/element/${id}/value`, { text });
}

export const exec = (app, body, ...args) => app.execute(body, ...args);

/** Waits until a page-side expression is truthy and returns its value. */
export function until(app, expr, what = expr, timeout = 10000) {
  return waitFor(() => app.execute(`return (${expr});`).catch(() => false), { timeout, what });
}

export const waitText = (app, text, timeout = 10000) =>
  until(app, `document.body.innerText.includes(${JSON.stringify(text)})`, `the text "${text}"`, timeout);

export const waitNoText = (app, text, timeout = 10000) =>
  until(app, `!document.body.innerText.includes(${JSON.stringify(text)})`, `"${text}" to go`, timeout);

/** Texts of the visible toasts. */
export const toasts = (app) =>
  app.execute(`return [...document.querySelectorAll('.ant-message-notice')].map((e) => e.innerText.trim());`);

// Records the text of every toast the page shows, so a test sees a toast
// even when it came and went between two polls of a loaded machine.
const WATCH_TOASTS = `
  if (!window.__vlToasts) {
    window.__vlToasts = [];
    const seen = new WeakSet();
    const scan = () => {
      for (const e of document.querySelectorAll('.ant-message-notice')) {
        const text = e.innerText.trim();
        if (text && !seen.has(e)) {
          seen.add(e);
          window.__vlToasts.push(text);
        }
      }
    };
    new MutationObserver(scan).observe(document.body, { childList: true, subtree: true, characterData: true });
    scan();
  }`;

/** Starts the toast recorder of the page (again after a reload). */
export const watchToasts = (app) => app.execute(WATCH_TOASTS);

/** Waits for a toast with exactly `text` that no earlier wait has taken. */
export async function waitToast(app, text) {
  await watchToasts(app);
  return waitFor(
    () =>
      app.execute(
        `const i = window.__vlToasts.indexOf(arguments[0]);
         if (i < 0) return false;
         window.__vlToasts.splice(i, 1);
         return true;`,
        text,
      ),
    { what: `the toast "${text}"` },
  );
}

export const goTo = (app, route) => app.execute(`location.hash = ${JSON.stringify('#' + route)};`);

/**
 * Opens `route` through the dashboard, so the page mounts afresh, and waits
 * for its `subtitle` and the end of its loading.
 */
export async function openPage(app, route, subtitle) {
  await goTo(app, '/');
  await goTo(app, route);
  await waitText(app, subtitle);
  await until(app, `!document.querySelector('.ant-spin-spinning')`, `${route} loaded`);
  await settle(300);
}

export async function reload(app) {
  await app.session('POST', '/refresh', {});
  await app.waitForPage();
  await watchToasts(app);
}

export const dbPath = (home) => path.join(dataDirOf(home), 'app.db');

/** Runs SQL on the test's database beside the running program (WAL allows it). */
export const sql = (home, statement) => sh('sqlite3', ['-cmd', '.timeout 5000', dbPath(home), statement]);

export async function ok(app, cmd, args) {
  const r = await app.invoke(cmd, args);
  if (!r.ok) throw new Error(`${cmd} failed: ${JSON.stringify(r.error)}`);
  return r.value;
}

/**
 * The program on a fresh data folder showing the dashboard; unless `welcome`
 * is set, onboarding is marked seen first so no dialog covers the frame.
 * `env`: extra environment of the program (a URL recorder's).
 */
export async function startPages(t, { welcome = false, home = t.dataHome(), env } = {}) {
  // Marked before the start, so no reload is needed to get past onboarding.
  if (!welcome) await okVlcall(home, 'set_config', { key: 'onboarding_seen', value: '1' });
  const app = await t.launchDriven(home, { env });
  await waitText(app, '多店聚合驾驶舱', 20000);
  await watchToasts(app);
  return app;
}

/** A store connected the way the wizard does it. */
export async function addStore(app, displayName, marketplaceId) {
  return ok(app, 'add_store_authorization', {
    input: {
      displayName,
      region: 'NA',
      marketplaceId,
      currency: 'USD',
      lwaClientId: 'amzn1.application-oa2-client.e2e',
      lwaClientSecret: 'secret',
      refreshToken: 'Atzr|e2e',
    },
  });
}

/**
 * Connects a store in the United States marketplace and chooses it in the
 * header's store switcher, as a user would; returns its id.
 */
export async function chooseNewStore(app, displayName) {
  const id = await addStore(app, displayName, 'ATVPDKIKX0DER');
  await exec(app, `window.dispatchEvent(new Event('vl:stores-changed'));`);
  await until(app, `document.querySelector('.vl-store-count')?.innerText === '1'`, 'the store in the switcher');
  await click(app, '.vl-store-button');
  await popupSettled(app);
  await click(app, `.ant-dropdown-menu-item[data-menu-id$="${id}"]`);
  await until(app, `document.querySelector('.vl-store-label').innerText === ${JSON.stringify(`${displayName}（US）`)}`, 'the store chosen');
  return id;
}

/** Lets animations (dialogs, menus) settle before a screenshot. */
export const settle = (ms = 600) => sleep(ms);

/** Moves the pointer to an empty spot so no tooltip or hover shows. */
export async function pointerAway(app, x = 700, y = 560) {
  await app.session('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', x, y, origin: 'viewport' }] }],
  });
}

/** A screenshot of the page for the test's artifacts, without focus rings or tooltips. */
export async function shoot(t, app, name) {
  await pointerAway(app);
  // Synthesised pointer moves leave :hover targets without a leave event; send it.
  await app.execute(
    `const hovered = [...document.querySelectorAll(':hover')].pop();
     const away = document.querySelector('.vl-content') || document.body;
     if (hovered) hovered.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: away }));
     away.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, relatedTarget: hovered || null }));
     document.activeElement && document.activeElement.blur();`,
  );
  await sleep(700);
  return app.screenshot(t.artifact(`${name}.png`));
}

/** Resizes the window "main" and waits until the page has the new size. */
export async function resizeWindow(app, width, height) {
  const win = await app.mainWindow();
  await xdotool('windowsize', String(win), String(width), String(height));
  await until(app, `window.innerWidth === ${width} && window.innerHeight === ${height}`, `a ${width} × ${height} page`);
  await settle(300);
}

const THEME_LABELS = { light: '亮色主题', dark: '暗色主题', system: '跟随系统' };

/** Clicks the header's theme button until the theme is `theme` ("light" or "dark"). */
export async function setTheme(app, theme) {
  const label = THEME_LABELS[theme];
  for (let i = 0; i < 3; i++) {
    if (await exec(app, `return !!document.querySelector('.vl-header-right button[aria-label="${label}"]');`)) break;
    await click(app, '.vl-header-right button[aria-label$="主题"], .vl-header-right button[aria-label="跟随系统"]');
  }
  await until(app, `document.documentElement.dataset.theme === '${theme}' && document.querySelector('button[aria-label="${label}"]')`, `${theme} theme`);
  await pointerAway(app);
}

/**
 * Screenshots `${name}-${width}-${theme}` at 1330 × 830 and at the smallest
 * window, light and dark; leaves the page light at 1330 × 830.
 */
export async function shootSizes(t, app, name) {
  for (const [w, h] of [
    [1330, 830],
    [900, 600],
  ]) {
    await resizeWindow(app, w, h);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      await shoot(t, app, `${name}-${w}-${theme}`);
    }
  }
  await setTheme(app, 'light');
  await resizeWindow(app, 1330, 830);
}

/** A command run by `vlcall` beside the program; throws when it is rejected. */
export async function okVlcall(home, cmd, args) {
  const r = await vlcall(home, cmd, args);
  if (!r.ok) throw new Error(`vlcall ${cmd} failed: ${JSON.stringify(r.error)}`);
  return r.value;
}

/**
 * Makes a command fail for real while the page is open: renames its table
 * with the sqlite3 shell. Returns the function that puts it back.
 */
export async function breakTable(home, table) {
  await sql(home, `ALTER TABLE ${table} RENAME TO ${table}__broken;`);
  return () => sql(home, `ALTER TABLE ${table}__broken RENAME TO ${table};`);
}

/** Centre of the program's icon in a trayer panel started by the test (the panel holds nothing else). */
export async function trayIconCentre() {
  const panel = await waitFor(
    async () => Number((await sh('xdotool', ['search', '--onlyvisible', '--class', 'trayer'], { allowFail: true })).split('\n')[0]),
    { what: 'the tray host' },
  );
  const g = await waitFor(
    async () => {
      const out = await sh('xdotool', ['getwindowgeometry', '--shell', String(panel)], { allowFail: true });
      const geo = Object.fromEntries(out.split('\n').map((l) => l.split('=')));
      return +geo.WIDTH >= 16 ? { x: +geo.X, y: +geo.Y, width: +geo.WIDTH, height: +geo.HEIGHT } : null;
    },
    { what: 'the icon in the tray' },
  );
  return { x: g.x + Math.floor(g.width / 2), y: g.y + Math.floor(g.height / 2) };
}

/** Starts a tray host for the test; start it before the program. */
export const startTray = (t) =>
  t.helper('trayer', ['--edge', 'bottom', '--align', 'right', '--widthtype', 'request', '--height', '24',
    '--SetDockType', 'true', '--expand', 'false', '--transparent', 'false']);

/** The tray menu's "退出" (the second item), as a user picks it; waits until the program is gone. */
export async function quitFromTray(app) {
  const icon = await trayIconCentre();
  await sh('xdotool', ['mousemove', String(icon.x), String(icon.y), 'click', '3']);
  await sleep(500);
  await sh('xdotool', ['key', 'Down', 'Down', 'Return']);
  // Gone, or a zombie its driver has not reaped yet.
  await waitFor(async () => !/^[^Z]/.test(await sh('ps', ['-o', 'stat=', '-p', String(app.pid)], { allowFail: true })), {
    what: 'the program to exit',
  });
}

// Pop-ups take no clicks while they animate in (WebDriver: "element not interactable").
const POPUP_SETTLED = `(() => {
  const open = [...document.querySelectorAll('.ant-dropdown, .ant-select-dropdown')].filter((e) => !/-hidden\\b/.test(e.className));
  return open.length > 0 && open.every((e) => !/-(enter|appear|leave)\\b/.test(e.className));
})()`;

/** Waits until the open menu or option list has finished its entry animation. */
export const popupSettled = (app) => until(app, POPUP_SETTLED, 'a settled pop-up');

/** Clicks an item of the open row menu by its label. */
export async function clickMenuItem(app, label) {
  await popupSettled(app);
  await clickText(app, label);
}

/** Opens a select and picks the option with that label. */
export async function chooseOption(app, selectSelector, label) {
  await click(app, selectSelector);
  await popupSettled(app);
  await click(app, `.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option[title=${JSON.stringify(label)}]`);
  await until(app, `!document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden)')`, 'the options to close');
}

/** The summary cards, rows (cell texts), total and empty text of a card-and-table page. */
export const figuresAndRows = (app) =>
  app.execute(
    `const t = (e) => (e ? e.innerText.replace(/\\s+/g, ' ').trim() : null);
     const rows = [...document.querySelectorAll('.ant-table-tbody tr[data-row-key]')];
     return {
       cards: [...document.querySelectorAll('.vl-figure-card')].map((c) => [t(c.querySelector('.vl-figure-label')), t(c.querySelector('.vl-figure-value'))]),
       cardColours: [...document.querySelectorAll('.vl-figure-value')].map((e) => e.style.color),
       rows: rows.map((r) => [...r.cells].map(t)),
       tinted: rows.map((r) => r.classList.contains('vl-loss-row')),
       total: t(document.querySelector('.ant-pagination-total-text')),
       empty: t(document.querySelector('.ant-table-placeholder')),
     };`,
  );

/** Waits until the page's table shows `n` rows and nothing is loading. */
export const tableRows = (app, n) =>
  until(app, `document.querySelectorAll('.ant-table-tbody tr[data-row-key]').length === ${n} && !document.querySelector('.ant-spin-spinning')`, `${n} table rows`);
