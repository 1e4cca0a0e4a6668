#!/usr/bin/env node
// Runs the window and page tests against the real program. Expects an X
// display (run it under xvfb-run and dbus-run-session); starts openbox as
// the window manager when none is running.
//
//   node run.mjs --app <path-to-velstrand> [--file <name>.test.mjs] [filter on test or file name]
//
// Each tests/*.test.mjs registers tests with test(); they run one at a time.
// The last line is "N passed, N failed"; the exit status is 1 on failure.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { registered, TestContext } from './lib/harness.mjs';
import { sleep, startHelper } from './lib/x11.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
let filter = '';
let onlyFile = '';
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--app') process.env.VELSTRAND_APP = path.resolve(argv[++i]);
  else if (argv[i] === '--file') onlyFile = argv[++i];
  else filter = argv[i];
}
if (!process.env.VELSTRAND_APP || !fs.existsSync(process.env.VELSTRAND_APP)) {
  console.error('usage: node run.mjs --app <path-to-velstrand> [filter]');
  process.exit(2);
}
if (!process.env.DISPLAY) {
  console.error('no DISPLAY: run under xvfb-run');
  process.exit(2);
}

const artifacts = process.env.VELSTRAND_E2E_ARTIFACTS || path.join(here, 'artifacts');
fs.mkdirSync(artifacts, { recursive: true });

const testDir = path.join(here, 'tests');
const files = fs.readdirSync(testDir).filter((f) => f.endsWith('.test.mjs') && (!onlyFile || f === onlyFile));
if (onlyFile && files.length === 0) {
  console.error(`no test file ${onlyFile}`);
  process.exit(2);
}
for (const f of files.sort()) {
  const before = registered.length;
  await import(pathToFileURL(path.join(testDir, f)).href);
  for (const t of registered.slice(before)) t.file = f;
}

const wm = startHelper('openbox', ['--sm-disable']);
await sleep(300);

let passed = 0;
let failed = 0;
for (const t of registered) {
  if (filter && !t.name.includes(filter) && !t.file.includes(filter)) continue;
  const ctx = new TestContext(t.name, artifacts);
  const started = Date.now();
  let timer;
  try {
    await Promise.race([
      t.fn(ctx),
      new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`timed out after ${t.timeout} ms`)), t.timeout);
      }),
    ]);
    passed++;
    console.log(`ok   ${t.name} (${Date.now() - started} ms)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${t.name}: ${e && e.stack ? e.stack : e}`);
  } finally {
    clearTimeout(timer);
    await ctx.cleanup();
  }
}
wm.kill('SIGTERM');
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
