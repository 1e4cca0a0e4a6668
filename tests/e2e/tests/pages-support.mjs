// Helpers for the page tests: real pointer and keyboard input through
// WebDriver, waiting on page state, and direct access to the test's database.
import path from 'node:path';
import { dataDirOf, vlcall } from '../lib/app.mjs';
import { sh, sleep, waitFor } from '../lib/x11.mjs';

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

/** A real click (WebDriver moves the pointer to the element's centre). */
export async function click(app, selector, opts) {
  const id = await find(app, selector, opts);
  await app.session('POST', `/element/${id}/click`, {});
}

export async function clickText(app, text, opts) {
  const id = await findText(app, text, opts);
  await app.session('POST', `/element/${id}/click`, {});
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

export async function waitToast(app, text) {
  return waitFor(async () => (await toasts(app)).includes(text), { what: `the toast "${text}"` });
}

export const goTo = (app, route) => app.execute(`location.hash = ${JSON.stringify('#' + route)};`);

export async function reload(app) {
  await app.session('POST', '/refresh', {});
  await app.waitForPage();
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
 */
export async function startPages(t, { welcome = false, home } = {}) {
  const app = await t.launchDriven(home);
  if (!welcome) {
    await ok(app, 'set_config', { key: 'onboarding_seen', value: '1' });
    await reload(app);
  }
  await waitText(app, '多店聚合驾驶舱', 20000);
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
