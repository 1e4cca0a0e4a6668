// The about page in the real program: the running program's system
// information, no menu entry selected, and links that go through the opener
// (recorded) or fail (a machine without a browser).
import assert from 'node:assert/strict';
import { dataDirOf } from '../lib/app.mjs';
import { test } from '../lib/harness.mjs';
import { urlRecorder } from '../lib/recorders.mjs';
import { sh } from '../lib/x11.mjs';
import {
  clickText,
  exec,
  goTo,
  ok,
  reload,
  resizeWindow,
  setTheme,
  shoot,
  until,
  waitText,
  waitToast,
} from './pages-support.mjs';

const about = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     const rows = (sel) => [...document.querySelectorAll(sel + ' tr')].map((r) => [text(r.querySelector('th')), text(r.querySelector('td'))]);
     return {
       title: text(document.querySelector('.vl-about h3')),
       subtitle: text(document.querySelector('.vl-about > .ant-typography-secondary')),
       system: rows('.vl-about-system'),
       tech: rows('.vl-about-tech'),
       cards: [...document.querySelectorAll('.vl-about-card .ant-card-head-title')].map(text),
       selectedMenu: document.querySelectorAll('.ant-menu-item-selected').length,
     };`,
  );

async function openAbout(t, { failing = false } = {}) {
  const home = t.dataHome();
  const urls = urlRecorder(t, home, { failing });
  const app = await t.launchDriven(home, { env: urls.env });
  await ok(app, 'set_config', { key: 'onboarding_seen', value: '1' });
  await reload(app);
  await goTo(app, '/about');
  await waitText(app, '系统信息和应用版本');
  await until(app, `document.querySelectorAll('.vl-about-system tr').length === 4`, 'the system rows');
  return { app, home, urls };
}

test('pages: about shows the running program and opens links through the opener', async (t) => {
  const { app, home, urls } = await openAbout(t);
  const a = await about(app);
  assert.equal(a.title, '关于');
  assert.equal(a.subtitle, '系统信息和应用版本');
  assert.deepEqual(a.system, [
    ['操作系统', 'linux'],
    ['CPU 架构', await sh('uname', ['-m'])],
    ['应用版本', 'v0.1.0'],
    ['数据目录', dataDirOf(home)],
  ]);
  assert.deepEqual(a.tech.map((r) => r[0]), ['桌面框架', '后端语言', '前端框架', 'UI 组件库', '样式方案', '状态管理', '数据库']);
  assert.equal(a.tech[6][1], 'SQLite 3');
  assert.deepEqual(a.cards, ['作者 & 社区', '其他作品']);
  assert.equal(a.selectedMenu, 0);
  assert.equal((await app.pageText()).includes('渡鹭师'), true);

  const href = await exec(app, `return [...document.querySelectorAll('.vl-about-link')].find((l) => l.innerText.includes('项目主页')).href;`);
  await clickText(app, '项目主页');
  assert.deepEqual(await urls.waitFor(1), [href]);
  assert.match(href, /^https:\/\/brenmoor\.com\//);
  // The click opened the browser once and left the page where it was.
  assert.equal(await exec(app, 'return location.hash;'), '#/about');

  for (const [w, h] of [
    [1330, 830],
    [900, 600],
  ]) {
    await resizeWindow(app, w, h);
    await exec(app, `document.querySelector('.vl-content').scrollTop = 0;`);
    await setTheme(app, 'light');
    await shoot(t, app, `about-${w}-light`);
    await setTheme(app, 'dark');
    await shoot(t, app, `about-${w}-dark`);
  }
  assert.deepEqual(urls.opened(), [href]);
}, { timeout: 120000 });

test('pages: about says so when a link cannot be opened', async (t) => {
  const { app, urls } = await openAbout(t, { failing: true });
  await clickText(app, '作者主页');
  await waitToast(app, '无法打开链接，请手动复制到浏览器');
  assert.deepEqual(urls.opened(), []);
});
