// What a page sends and opens, seen from outside the page:
// - the call recorder keeps the exact JSON text of every message the page
//   posts to the command channel, so a member the page left out is really
//   absent (not null) in what the test reads;
// - the URL recorder is the system's https/http handler for the test's
//   program: a desktop entry under the test's XDG folders whose command
//   appends each URL it is given to a file.
// Nothing of this is in the shipped program.
import fs from 'node:fs';
import path from 'node:path';
import { waitFor } from './x11.mjs';

// Wraps the page's fetch: the page's invoke() looks fetch up on each call and
// posts every command call to the command URL. A page reload drops the
// wrapper: call install() again after one.
const INSTALL = `
  if (!window.__vlCalls) {
    window.__vlCalls = [];
    const post = window.fetch.bind(window);
    window.fetch = (input, init) => {
      const url = new URL(input instanceof Request ? input.url : String(input), location.href);
      if (url.href === 'velstrand://localhost/ipc' && init && init.method === 'POST') {
        window.__vlCalls.push(String(init.body));
      }
      return post(input, init);
    };
  }
  return 'ok';`;

/** One recorded call: `cmd`, `args` (parsed) and `text` (the JSON text as sent). */
function parseCall(text) {
  const message = JSON.parse(text);
  return { cmd: message.cmd, args: message.args, text };
}

export class CallRecorder {
  static async install(app) {
    const rec = new CallRecorder(app);
    await rec.install();
    return rec;
  }

  constructor(app) {
    this.app = app;
  }

  /** (Re)installs the wrapper; needed again after a page reload. */
  async install() {
    const state = await this.app.execute(INSTALL);
    if (state !== 'ok') throw new Error(`call recorder: ${state}`);
  }

  /** Every call since install() or clear(), in order; plugin calls included. */
  async all() {
    const texts = await this.app.execute('return window.__vlCalls ? window.__vlCalls.slice() : null;');
    if (texts === null) throw new Error('call recorder: not installed (page reloaded?)');
    return texts.map(parseCall);
  }

  /** The calls of one command, in order. */
  async calls(cmd) {
    return (await this.all()).filter((c) => c.cmd === cmd);
  }

  async clear() {
    await this.app.execute('if (window.__vlCalls) window.__vlCalls.length = 0;');
  }

  /** Waits until `cmd` was called `count` times (at least) and returns its calls. */
  async waitFor(cmd, { count = 1, timeout = 10000 } = {}) {
    return waitFor(
      async () => {
        const found = await this.calls(cmd);
        return found.length >= count ? found : null;
      },
      { timeout, what: `${count} call(s) of ${cmd}` },
    );
  }

  /** The last call of `cmd`, waiting for one if there is none yet. */
  async last(cmd, opts) {
    const found = await this.waitFor(cmd, opts);
    return found[found.length - 1];
  }
}

/**
 * Makes the program's opener record URLs instead of starting a browser.
 * Create it before launching the program and pass `env` to launchDriven:
 *
 *   const urls = urlRecorder(t, home);
 *   const app = await t.launchDriven(home, { env: urls.env });
 *   ...
 *   assert.deepEqual(await urls.waitFor(1), ['https://…']);
 *
 * With `failing: true` no handler is registered for web addresses, so every
 * open fails the way it does on a machine without a browser.
 */
export function urlRecorder(t, home, { failing = false } = {}) {
  const root = fs.mkdtempSync(path.join(home, 'url-recorder-'));
  const config = path.join(root, 'config');
  const apps = path.join(home, 'applications');
  const log = path.join(root, 'opened.txt');
  fs.mkdirSync(config, { recursive: true });
  fs.mkdirSync(apps, { recursive: true });

  const mime = ['x-scheme-handler/https', 'x-scheme-handler/http'];
  if (failing) {
    // A default that does not exist, and nothing else registered.
    fs.writeFileSync(
      path.join(config, 'mimeapps.list'),
      `[Default Applications]\n${mime.map((m) => `${m}=vl-no-browser.desktop`).join('\n')}\n`,
    );
  } else {
    const script = path.join(root, 'record-url');
    fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> ${JSON.stringify(log)}\n`, { mode: 0o755 });
    fs.writeFileSync(
      path.join(apps, 'vl-url-recorder.desktop'),
      `[Desktop Entry]\nType=Application\nName=URL recorder\nExec=${script} %u\nMimeType=${mime.join(';')};\nNoDisplay=true\n`,
    );
    fs.writeFileSync(
      path.join(config, 'mimeapps.list'),
      `[Default Applications]\n${mime.map((m) => `${m}=vl-url-recorder.desktop`).join('\n')}\n`,
    );
  }

  const opened = () =>
    fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter((line) => line.length > 0) : [];

  return {
    env: { XDG_CONFIG_HOME: config },
    /** The URLs opened so far, in order. */
    opened,
    /** Waits until at least `count` URLs were opened and returns them all. */
    waitFor: (count = 1, timeout = 10000) =>
      waitFor(() => (opened().length >= count ? opened() : null), { timeout, what: `${count} opened URL(s)` }),
  };
}
