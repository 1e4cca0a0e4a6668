// Starting the real program for a test, on a temporary data folder
// (XDG_DATA_HOME), either directly (for exit status and window tests) or
// through WebKitWebDriver (to run scripts in its page).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { sh, sleep, waitFor, windowsOf } from './x11.mjs';

export const APP_IDENTIFIER = 'com.brenmoor.velstrand';

export function appBinary() {
  const bin = process.env.VELSTRAND_APP;
  if (!bin) throw new Error('VELSTRAND_APP is not set (the runner sets it from --app)');
  return bin;
}

export function makeDataHome(prefix = 'vl-e2e-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

export const dataDirOf = (home) => path.join(home, APP_IDENTIFIER);
export const logFileOf = (home) => path.join(dataDirOf(home), 'logs', 'velstrand.log');

export async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

const NUDGE_START = `
  if (!window.__vlRepaintNudge) {
    const nudge = () => {
      const el = document.createElement('div');
      el.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none';
      document.documentElement.appendChild(el);
      requestAnimationFrame(() => requestAnimationFrame(() => el.remove()));
    };
    nudge();
    window.__vlRepaintNudge = setInterval(nudge, 100);
  }
  return true;`;
const NUDGE_STOP = 'clearInterval(window.__vlRepaintNudge); delete window.__vlRepaintNudge; return true;';

/** A program started directly; `exited` resolves with {code, signal}. */
export class LaunchedApp {
  constructor(home) {
    this.home = home;
    this.stdout = '';
    this.stderr = '';
    this.startedAt = Date.now();
    this.proc = spawn(appBinary(), [], {
      env: { ...process.env, XDG_DATA_HOME: home },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.pid = this.proc.pid;
    this.proc.stdout.on('data', (d) => (this.stdout += d));
    this.proc.stderr.on('data', (d) => (this.stderr += d));
    this.exited = new Promise((resolve) =>
      this.proc.on('exit', (code, signal) => resolve({ code, signal })),
    );
    this.alive = true;
    this.exited.then(() => (this.alive = false));
  }

  /** The window "main" once it is mapped. */
  mainWindow(timeout = 15000) {
    return waitFor(async () => (await windowsOf(this.pid, { visibleOnly: true }))[0], {
      timeout,
      what: 'the window "main"',
    });
  }

  async stop() {
    if (this.alive) {
      this.proc.kill('SIGKILL');
      await this.exited;
    }
  }
}

/** A program driven by WebKitWebDriver: scripts run inside its page. */
export class DrivenApp {
  /**
   * `env`: extra environment of the program (e.g. XDG_CONFIG_HOME of a URL
   * recorder); `binary`: another program file than the one under test (a
   * copy of the update test build).
   */
  static async start(home, { env = {}, binary } = {}) {
    const app = new DrivenApp(home, env, binary);
    await app.#start();
    return app;
  }

  constructor(home, env = {}, binary = undefined) {
    this.home = home;
    this.env = env;
    this.binary = binary;
  }

  async #start() {
    this.port = await freePort();
    this.driver = spawn('WebKitWebDriver', [`--port=${this.port}`], {
      env: { ...process.env, ...this.env, XDG_DATA_HOME: this.home },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    this.driverExited = new Promise((r) => this.driver.on('exit', r));
    this.base = `http://127.0.0.1:${this.port}`;
    await waitFor(
      async () => {
        try {
          return (await fetch(`${this.base}/status`)).ok;
        } catch {
          return false;
        }
      },
      { timeout: 10000, what: 'WebKitWebDriver' },
    );
    const session = await this.#request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: this.binary ?? appBinary(), args: ['--automation'] },
        },
      },
    });
    this.sessionId = session.sessionId;
    // The program is the driver's child.
    this.pid = await waitFor(
      async () => Number((await sh('pgrep', ['-P', String(this.driver.pid)], { allowFail: true })).split('\n')[0]),
      { what: 'the program process' },
    );
    await this.waitForPage();
  }

  async #request(method, route, body) {
    const res = await fetch(this.base + route, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (json.value && json.value.error) {
      throw new Error(`WebDriver ${route}: ${json.value.error} ${json.value.message}`);
    }
    return json.value;
  }

  session(method, route, body) {
    return this.#request(method, `/session/${this.sessionId}${route}`, body);
  }

  /** Runs a script in the page; its return value comes back as JSON. */
  execute(script, ...args) {
    return this.session('POST', '/execute/sync', { script, args });
  }

  /** Runs a script whose last argument is the callback that finishes it. */
  executeAsync(script, ...args) {
    return this.session('POST', '/execute/async', { script, args });
  }

  /**
   * Calls a command over the page's channel as the pages' invoke() does;
   * resolves with {ok: true, value} or {ok: false, error} (the rejection
   * value exactly as the shell sent it).
   */
  async invoke(cmd, args = {}) {
    const reply = await this.executeAsync(
      `const done = arguments[arguments.length - 1];
       fetch('/ipc', { method: 'POST', body: JSON.stringify({ cmd: arguments[0], args: arguments[1] }) })
        .then((r) => r.text())
        .then((r) => done(JSON.parse(r)), (e) => done({ thrown: String(e) }));`,
      cmd,
      args,
    );
    if ('ok' in reply) return { ok: true, value: reply.ok };
    if ('err' in reply) return { ok: false, error: reply.err };
    throw new Error(`channel failure: ${JSON.stringify(reply)}`);
  }

  /** The visible text of the page. */
  pageText() {
    return this.execute('return document.body ? document.body.innerText : "";');
  }

  url() {
    return this.session('GET', '/url');
  }

  /**
   * Waits until the page is loaded and its script has drawn #root: the index
   * page arrives with a drawn frame of its own, which the page's first render
   * replaces (React marks the nodes it made).
   */
  waitForPage(timeout = 20000) {
    return waitFor(
      async () =>
        this.execute(
          `const first = document.readyState === "complete" && document.getElementById('root')?.firstElementChild;
           return !!first && Object.keys(first).some((k) => k.startsWith('__reactFiber$'));`,
        ).catch(() => false),
      { timeout, what: 'the page' },
    );
  }

  /**
   * The page's screenshot through WebDriver, as a PNG file. Without
   * compositing, WebKit answers a screenshot at the page's next repaint and a
   * still page never repaints, so while the request waits the page adds an
   * empty, invisible 1 x 1 px element every 100 ms and removes it two frames
   * later.
   */
  async screenshot(file) {
    const b64 = await this.whileRepainting(() => this.session('GET', '/screenshot'));
    fs.writeFileSync(file, Buffer.from(b64, 'base64'));
    return file;
  }

  /**
   * Runs `fn` (a WebDriver call that waits on the page's rendering: a
   * screenshot, an element click) while the page repaints every 100 ms.
   */
  async whileRepainting(fn) {
    await this.execute(NUDGE_START);
    try {
      return await fn();
    } finally {
      await this.execute(NUDGE_STOP).catch(() => undefined);
    }
  }

  mainWindow(timeout = 15000) {
    return waitFor(async () => (await windowsOf(this.pid, { visibleOnly: true }))[0], {
      timeout,
      what: 'the window "main"',
    });
  }

  async stop() {
    try {
      process.kill(this.pid, 'SIGKILL');
    } catch {}
    this.driver.kill('SIGTERM');
    await Promise.race([this.driverExited, sleep(3000)]);
  }
}

/** `tools/vlcall` of the same build as the program under test. */
export function vlcallBinary() {
  return process.env.VELSTRAND_VLCALL || path.resolve(path.dirname(appBinary()), '../../tools/vlcall/vlcall');
}

/**
 * Runs one command with `vlcall` on the test's data folder, beside the
 * running program (fixtures the pages cannot make, or changes made "by
 * someone else" while a page is open). Resolves like DrivenApp.invoke.
 */
export function vlcall(home, cmd, args = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(vlcallBinary(), ['--data-dir', dataDirOf(home), cmd, JSON.stringify(args)], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('error', reject);
    child.on('exit', (code) => {
      if (code !== 0 && code !== 1) {
        reject(new Error(`vlcall ${cmd} exited ${code}: ${err}`));
        return;
      }
      const reply = JSON.parse(out);
      resolve('ok' in reply ? { ok: true, value: reply.ok } : { ok: false, error: reply.err });
    });
  });
}
