// A restore pointed at something that is not a regular file must answer at
// once: the window never stops answering, and nothing is staged.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { dataDirOf } from '../lib/app.mjs';
import { sh } from '../lib/x11.mjs';
import { test } from '../lib/harness.mjs';
import { ok, startPages } from './pages-support.mjs';

test('restoring from a FIFO in the backup folder is refused and the window keeps answering', async (t) => {
  const home = t.dataHome();
  const app = await startPages(t, { home });
  const folder = await ok(app, 'get_backup_dir');
  fs.mkdirSync(folder, { recursive: true });
  const fifo = path.join(folder, 'x.vlbak');
  await sh('mkfifo', [fifo]);
  const started = Date.now();
  const r = await app.invoke('restore_database', { backupPath: fifo });
  assert.equal(r.ok, false);
  assert.equal(r.error.code, 'INVALID_INPUT');
  assert.match(r.error.message, /备份不是普通文件: x\.vlbak/);
  assert.ok(Date.now() - started < 5000, 'answered at once');
  assert.equal(fs.existsSync(path.join(dataDirOf(home), 'restore-staging.db')), false);
  assert.deepEqual(await app.invoke('get_config', { key: 'language' }), { ok: true, value: 'zh-CN' });
});
