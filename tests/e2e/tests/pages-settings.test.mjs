// The settings page in the real program: general, appearance, data and
// about tabs, with the native folder chooser driven through xdotool and a
// restore taken over at the next start. Screenshots of each tab go to the
// artifacts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { dataDirOf } from '../lib/app.mjs';
import { test } from '../lib/harness.mjs';
import { CallRecorder } from '../lib/recorders.mjs';
import { captureWindow, isViewable, sh, sleep, waitFor } from '../lib/x11.mjs';
import {
  addStore,
  breakTable,
  click,
  clickText,
  exec,
  goTo,
  ok,
  okVlcall,
  popupSettled,
  quitFromTray,
  reload,
  settle,
  shoot,
  startPages,
  startTray,
  toasts,
  until,
  waitNoText,
  waitText,
  waitToast,
} from './pages-support.mjs';

const NO_BACKUPS = '暂无备份，点「立即备份」生成第一个加密快照';
const DEMO_LOADED = '已载入演示店铺及样例数据；接入真实店铺前建议清除';
const DEMO_NOT_LOADED = '未载入。可在「店铺中心」空态一键载入，先体验全站再接入真实店铺';
const CHOOSER_TITLE = '选择备份保存位置';

async function openSettings(app, tab) {
  await goTo(app, '/settings');
  await waitText(app, '当前角色');
  if (tab) await clickTab(app, tab);
}

const clickTab = (app, label) => click(app, `//li[contains(@class,"ant-menu-item")][normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true });

/** Opens a select and clicks the option with this label in its open list. */
async function pick(app, selectClass, label) {
  await click(app, `.${selectClass}`);
  await popupSettled(app);
  await click(app, `.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option[title=${JSON.stringify(label)}]`);
}

/**
 * Picks an option until `done` holds (by default: the select shows it). A
 * click can land while the list is still being laid out; then it is tried again.
 */
async function choose(app, selectClass, label, done = () => until(app, `document.querySelector('.${selectClass}').innerText.trim() === ${JSON.stringify(label)}`, `${label} chosen`, 2500)) {
  for (let attempt = 1; ; attempt++) {
    try {
      await pick(app, selectClass, label);
      return await done();
    } catch (e) {
      if (attempt === 3) throw e;
      if (await exec(app, `return !!document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden)');`)) await sh('xdotool', ['key', 'Escape']);
      await settle(300);
    }
  }
}

const selectText = (app, selectClass) => exec(app, `return document.querySelector('.${selectClass}').innerText.trim();`);

const dataTab = (app) =>
  exec(
    app,
    `const text = (e) => e ? e.innerText.replace(/\\s+/g, ' ').trim() : null;
     const demo = [...document.querySelectorAll('.vl-setting-row')].find((r) => r.innerText.startsWith('演示数据'));
     return {
       dir: text(document.querySelector('.vl-backup-dir')),
       empty: text(document.querySelector('.vl-backup-empty')),
       backups: [...document.querySelectorAll('.vl-backup-item')].map((b) => [text(b.querySelector('.vl-backup-name')), text(b.querySelector('.vl-backup-meta'))]),
       demo: text(demo.querySelector('.vl-setting-desc')),
       clearDisabled: demo.querySelector('button').disabled,
     };`,
  );

/** Args of the last call of `cmd`, checked against the exact JSON text the page sent. */
async function lastArgs(rec, cmd) {
  const call = await rec.last(cmd);
  assert.equal(call.text, JSON.stringify({ cmd, args: call.args }));
  return call.args;
}

const confirmDialog = (app) =>
  exec(
    app,
    `const c = [...document.querySelectorAll('.ant-modal-confirm')].pop();
     return c ? { title: c.querySelector('.ant-modal-confirm-title').innerText, content: c.querySelector('.ant-modal-confirm-content').innerText,
       buttons: [...c.querySelectorAll('button')].map((b) => b.innerText.trim()) } : null;`,
  );

const clickConfirm = (app, label) =>
  click(app, `(//div[contains(@class,"ant-modal-confirm")])[last()]//button[normalize-space(.)=${JSON.stringify(label)}]`, { xpath: true });

/** Visible windows of the program titled `title` (xdotool's name search is unreliable for CJK titles). */
async function titledWindows(app, title) {
  const ids = (await sh('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)], { allowFail: true })).split('\n').filter(Boolean);
  const found = [];
  for (const id of ids) {
    const name = await sh('xprop', ['-id', id, '_NET_WM_NAME'], { allowFail: true });
    if (name.endsWith(`= ${JSON.stringify(title)}`)) found.push(Number(id));
  }
  return found;
}

const chooser = (app) => waitFor(async () => (await titledWindows(app, CHOOSER_TITLE))[0], { what: 'the folder chooser' });

test('pages: settings general, appearance and about; the role outlives a restart', async (t) => {
  startTray(t);
  const home = t.dataHome();
  let app = await startPages(t, { home });
  const rec = await CallRecorder.install(app);
  await openSettings(app);
  assert.deepEqual(
    await exec(app, `return [...document.querySelectorAll('.vl-settings-nav .ant-menu-item')].map((e) => e.innerText.trim());`),
    ['通用', '外观', '模型配置', '数据与同步', '关于'],
  );
  assert.deepEqual((await rec.waitFor('get_system_info')).map((c) => c.args), [{}]);
  await shoot(t, app, 'general-light');

  await clickTab(app, '关于');
  await waitText(app, 'Velstrand 岭帆');
  const about = await exec(app, `return document.querySelector('.vl-settings-content').innerText;`);
  assert.match(about, /^产品信息\s+Velstrand 岭帆 v0\.1\.0\s+亚马逊跨境多店运营驾驶舱 · 数据本地化\s+标识 com\.brenmoor\.velstrand/);
  await shoot(t, app, 'about-light');

  // Theme: applied at once.
  await clickTab(app, '外观');
  await choose(app, 'vl-select-theme', '暗色');
  assert.equal(await exec(app, `return document.documentElement.dataset.theme;`), 'dark');
  await shoot(t, app, 'appearance-dark');
  await clickTab(app, '关于');
  await shoot(t, app, 'about-dark');
  await clickTab(app, '通用');
  await shoot(t, app, 'general-dark');
  await clickTab(app, '外观');
  await choose(app, 'vl-select-theme', '亮色');
  assert.equal(await exec(app, `return document.documentElement.dataset.theme;`), 'light');
  await shoot(t, app, 'appearance-light');

  // A failing role change keeps the role shown.
  await clickTab(app, '通用');
  const undo = await breakTable(home, 'app_config');
  await rec.clear();
  await choose(app, 'vl-select-role', '财务', () => rec.waitFor('set_current_role', { timeout: 2500 }));
  const failure = await waitFor(async () => (await toasts(app)).find((m) => m.startsWith('数据库错误: ')), { what: 'the error toast' }).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await rec.all())} ${JSON.stringify(await toasts(app))}`);
  });
  assert.ok(failure);
  assert.equal(await selectText(app, 'vl-select-role'), '老板');
  await undo();

  // Role, language and close behaviour.
  await rec.clear();
  await choose(app, 'vl-select-role', '只读访客');
  assert.deepEqual(await lastArgs(rec, 'set_current_role'), { role: 'viewer' });
  await choose(app, 'vl-select-language', 'English');
  await choose(app, 'vl-select-close', '直接退出');
  assert.equal((await rec.all()).filter((c) => !c.cmd.startsWith('plugin:')).length, 1, 'language and close behaviour send nothing');
  assert.match(await exec(app, 'return document.body.innerText;'), /界面语言/);

  // Closing still hides the window to the tray.
  const win = await app.mainWindow();
  await sh('wmctrl', ['-i', '-c', String(win)]);
  await waitFor(async () => !(await isViewable(win)), { what: 'the window to hide' });
  await sleep(500);
  assert.match(await sh('ps', ['-o', 'stat=', '-p', String(app.pid)]), /^[^Z]/);

  await quitFromTray(app);
  await app.stop();
  app = await t.launchDriven(home);
  await openSettings(app);
  await until(app, `document.querySelector('.vl-select-role').innerText.trim() === '只读访客'`, 'the stored role');
  assert.equal(await selectText(app, 'vl-select-language'), '简体中文');
  assert.equal(await selectText(app, 'vl-select-close'), '最小化到托盘');
}, { timeout: 180000 });

test('pages: settings data tab: backups, integrity, backup folder, restore at the next start, delete', async (t) => {
  startTray(t);
  const home = t.dataHome();
  const dataDir = dataDirOf(home);
  const defaultDir = path.join(dataDir, 'backups');
  let app = await startPages(t, { home });
  const rec = await CallRecorder.install(app);
  await openSettings(app, '数据与同步');
  await waitText(app, NO_BACKUPS);
  await until(app, `document.querySelector('.vl-backup-dir').innerText === ${JSON.stringify(defaultDir)}`, 'the effective folder');
  assert.deepEqual(await dataTab(app), { dir: defaultDir, empty: NO_BACKUPS, backups: [], demo: DEMO_NOT_LOADED, clearDisabled: true });
  for (const cmd of ['list_backups', 'get_backup_dir', 'is_demo_seeded']) assert.deepEqual(await lastArgs(rec, cmd), {});
  await shoot(t, app, 'data-empty-light');

  // Back up now: no name, the backend picks it.
  await clickText(app, '立即备份');
  assert.deepEqual(await lastArgs(rec, 'backup_database'), {});
  const [backup] = await waitFor(async () => {
    const list = await ok(app, 'list_backups');
    return list.length === 1 ? list : null;
  }, { what: 'the backup file' });
  assert.match(backup.name, /^velstrand_\d{8}_\d{6}\.vlbak$/);
  assert.equal(backup.path, path.join(defaultDir, backup.name));
  await waitToast(app, `已生成加密备份：${backup.path}`);
  const size = backup.sizeBytes < 1048576 ? `${(Math.round(backup.sizeBytes / 102.4) / 10).toFixed(1)} KB` : null;
  await until(app, `document.querySelectorAll('.vl-backup-item').length === 1`, 'the listed backup');
  assert.deepEqual((await dataTab(app)).backups, [[backup.name, `${backup.modifiedAt} · ${size}`]]);

  await clickText(app, '完整性检测');
  assert.deepEqual(await lastArgs(rec, 'db_integrity_check'), {});
  await waitToast(app, '数据库完整性正常');

  // The native chooser: titled, over the main window, starting in the current folder.
  const chosen = fs.mkdtempSync(path.join(home, 'chosen-'));
  await rec.clear();
  await clickText(app, '更改位置');
  let dialog = await chooser(app);
  assert.deepEqual(await lastArgs(rec, 'plugin:dialog|open'), {
    options: { directory: true, multiple: false, title: CHOOSER_TITLE, defaultPath: defaultDir },
  });
  const transientFor = await sh('xprop', ['-id', String(dialog), 'WM_TRANSIENT_FOR']);
  assert.match(transientFor, new RegExp(`window id # 0x${(await app.mainWindow()).toString(16)}$`), transientFor);
  await settle(800);
  await captureWindow('root', t.artifact('folder-chooser.png'));
  await sh('xdotool', ['windowactivate', '--sync', String(dialog)]).catch(() => {});
  await sh('xdotool', ['key', '--clearmodifiers', 'ctrl+l']);
  await sleep(300);
  await sh('xdotool', ['type', '--delay', '20', chosen]);
  await sleep(300);
  await sh('xdotool', ['key', 'Return']);
  await waitToast(app, '备份位置已更新');
  assert.deepEqual(await lastArgs(rec, 'set_backup_dir'), { dir: chosen });
  await until(app, `document.querySelector('.vl-backup-dir').innerText === ${JSON.stringify(chosen)}`, 'the chosen folder');
  await waitText(app, NO_BACKUPS);
  assert.equal(await okVlcall(home, 'get_config', { key: 'backup_dir' }), chosen);

  // Escape: nothing shown, nothing changed.
  await waitFor(async () => (await toasts(app)).length === 0, { what: 'the toasts to go' });
  await rec.clear();
  await clickText(app, '更改位置');
  dialog = await chooser(app);
  assert.equal((await lastArgs(rec, 'plugin:dialog|open')).options.defaultPath, chosen);
  await sh('xdotool', ['windowactivate', '--sync', String(dialog)]).catch(() => {});
  await sh('xdotool', ['key', 'Escape']);
  await waitFor(async () => (await titledWindows(app, CHOOSER_TITLE)).length === 0, { what: 'the chooser to close' });
  await settle(800);
  assert.deepEqual(await toasts(app), []);
  assert.deepEqual(await rec.calls('set_backup_dir'), []);
  assert.equal((await dataTab(app)).dir, chosen);
  assert.equal(await exec(app, `return document.querySelector('.vl-setting-row button.ant-btn-loading') === null;`), true);

  await clickText(app, '恢复默认');
  await waitToast(app, '已恢复默认备份位置');
  assert.deepEqual(await lastArgs(rec, 'reset_backup_dir'), {});
  await until(app, `document.querySelectorAll('.vl-backup-item').length === 1`, 'the default folder listed again');
  assert.equal((await dataTab(app)).dir, defaultDir);

  // A store added after the backup stays until the restore takes over at the next start.
  await addStore(app, '恢复后消失的店', 'ATVPDKIKX0DER');
  await click(app, '.vl-backup-item button');
  await until(app, `document.querySelector('.ant-modal-confirm')`, 'the restore confirmation');
  await settle();
  assert.deepEqual(await confirmDialog(app), {
    title: '从备份恢复？',
    content: `将用备份「${backup.name}」（${backup.modifiedAt}）覆盖当前数据。恢复在重启后生效，当前数据将被替换，请确认。`,
    buttons: ['取消', '恢复并提示重启'],
  });
  await clickConfirm(app, '恢复并提示重启');
  await waitText(app, '备份已通过完整性校验并暂存，请重启应用以完成恢复。');
  assert.deepEqual(await lastArgs(rec, 'restore_database'), { backupPath: backup.path });
  assert.equal((await confirmDialog(app)).title, '恢复已就绪');
  await shoot(t, app, 'restore-ready');
  await clickConfirm(app, '知道了');
  await until(app, `!document.querySelector('.ant-modal-confirm')`, 'the dialog to close');
  const staging = path.join(dataDir, 'restore-staging.db');
  assert.equal(fs.existsSync(staging), true);
  assert.equal((await ok(app, 'list_stores')).length, 1, 'the running program keeps the current data');

  // Delete asks first.
  await click(app, '.vl-backup-item button.ant-btn-dangerous');
  await until(app, `document.querySelector('.ant-modal-confirm')`, 'the delete confirmation');
  await settle();
  assert.deepEqual(await confirmDialog(app), {
    title: '删除该备份？',
    content: `将永久删除备份「${backup.name}」（${backup.modifiedAt}），此操作不可撤销。`,
    buttons: ['取消', '删除'],
  });
  await clickConfirm(app, '删除');
  await waitToast(app, '备份已删除');
  await until(app, `!document.querySelector('.ant-modal-confirm')`, 'the dialog to close');
  assert.deepEqual(await lastArgs(rec, 'delete_backup'), { name: backup.name });
  await waitText(app, NO_BACKUPS);

  await quitFromTray(app);
  await app.stop();
  app = await t.launchDriven(home);
  assert.deepEqual(await ok(app, 'list_stores'), []);
  assert.equal(fs.existsSync(staging), false);
}, { timeout: 180000 });

test('pages: settings data tab with demo data: clearing, the stores event, reload on tab entry', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  await ok(app, 'seed_demo_data');
  await reload(app);
  await openSettings(app);
  await until(app, `document.querySelector('.vl-store-count')?.innerText === '3'`, 'the header switcher with the demo stores');
  const rec = await CallRecorder.install(app);
  await exec(app, `window.__storesChanged = 0; window.addEventListener('vl:stores-changed', () => window.__storesChanged++);`);
  await clickTab(app, '数据与同步');
  await waitText(app, DEMO_LOADED);
  assert.equal((await dataTab(app)).clearDisabled, false);
  await shoot(t, app, 'data-seeded-light');

  // Leaving the tab and coming back asks for list, folder and flag again.
  await clickTab(app, '关于');
  await clickTab(app, '数据与同步');
  for (const cmd of ['list_backups', 'get_backup_dir', 'is_demo_seeded']) assert.equal((await rec.waitFor(cmd, { count: 2 })).length, 2, cmd);

  await clickText(app, '清除演示数据');
  await until(app, `document.querySelector('.ant-modal-confirm')`, 'the confirmation');
  await settle();
  assert.deepEqual(await confirmDialog(app), {
    title: '清除演示数据？',
    content: '将删除全部演示店铺及其样例数据（不影响真实授权店铺）。',
    buttons: ['取消', '清除'],
  });
  await clickConfirm(app, '清除');
  await waitToast(app, '演示数据已清除');
  assert.deepEqual(await lastArgs(rec, 'clear_demo_data'), {});
  await until(app, `document.querySelector('.vl-store-count') === null`, 'the header switcher to empty');
  const d = await dataTab(app);
  assert.deepEqual([d.demo, d.clearDisabled], [DEMO_NOT_LOADED, true]);
  assert.equal(await exec(app, 'return window.__storesChanged;'), 1);
  await shoot(t, app, 'data-cleared-light');

  // Dark screenshots of the seeded tabs.
  await ok(app, 'seed_demo_data');
  await clickTab(app, '外观');
  await choose(app, 'vl-select-theme', '暗色');
  await clickTab(app, '数据与同步');
  await waitText(app, DEMO_LOADED);
  await clickText(app, '立即备份');
  await until(app, `document.querySelectorAll('.vl-backup-item').length === 1`, 'a backup');
  await shoot(t, app, 'data-seeded-dark');

  // The smallest window.
  await sh('xdotool', ['windowsize', '--sync', String(await app.mainWindow()), '900', '600']).catch(() => {});
  await settle();
  await shoot(t, app, 'data-seeded-dark-900x600');
  await clickTab(app, '模型配置');
  await waitText(app, '还没有配置服务商，点右上「添加服务商」开始');
  await shoot(t, app, 'models-dark-900x600');
  await clickTab(app, '数据与同步');
  await waitText(app, DEMO_LOADED);

  // A failing backup is reported and changes nothing: the configured folder is a file.
  await waitFor(async () => (await toasts(app)).length === 0, { what: 'the toasts to go' });
  const blocker = path.join(home, 'not-a-folder');
  fs.writeFileSync(blocker, 'x');
  await okVlcall(home, 'set_config', { key: 'backup_dir', value: blocker });
  const denied = await app.invoke('backup_database');
  assert.equal(denied.ok, false);
  await clickText(app, '立即备份');
  await waitToast(app, denied.error.message);
  assert.equal((await dataTab(app)).backups.length, 1);
  assert.equal(await exec(app, `return document.querySelector('.vl-setting-row button.ant-btn-loading') === null;`), true);
}, { timeout: 180000 });
