// The program started directly, so its exit status is observable as with
// LaunchedApp, and driven by a WebKitWebDriver that attaches to its
// inspector port (--target) instead of starting it, so page scripts run as
// with DrivenApp.
import { spawn } from 'node:child_process';
import { appBinary, DrivenApp, freePort } from './app.mjs';
import { waitFor } from './x11.mjs';

export class AttachedApp extends DrivenApp {
  /** Starts the program on `home`; the context `t` stops it after the test. */
  static async start(t, home) {
    const app = new AttachedApp(home);
    t.cleanups.push(() => app.stop());
    await app.#launch();
    return app;
  }

  async #launch() {
    const inspector = `127.0.0.1:${await freePort()}`;
    this.stdout = '';
    this.stderr = '';
    this.proc = spawn(appBinary(), ['--automation'], {
      env: { ...process.env, XDG_DATA_HOME: this.home, WEBKIT_INSPECTOR_SERVER: inspector },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.pid = this.proc.pid;
    this.proc.stdout.on('data', (d) => (this.stdout += d));
    this.proc.stderr.on('data', (d) => (this.stderr += d));
    this.exited = new Promise((resolve) => this.proc.on('exit', (code, signal) => resolve({ code, signal })));
    this.alive = true;
    this.exited.then(() => (this.alive = false));

    this.port = await freePort();
    this.base = `http://127.0.0.1:${this.port}`;
    this.driver = spawn('WebKitWebDriver', [`--port=${this.port}`, `--target=${inspector}`], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    this.driverExited = new Promise((r) => this.driver.on('exit', r));
    // The inspector port opens only once the program's web engine runs.
    this.sessionId = await waitFor(
      async () => {
        try {
          const res = await fetch(`${this.base}/session`, {
            method: 'POST',
            headers: { 'content-type': 'application/json' },
            body: JSON.stringify({ capabilities: { alwaysMatch: {} } }),
          });
          return (await res.json()).value?.sessionId;
        } catch {
          return undefined;
        }
      },
      { timeout: 20000, interval: 250, what: 'a WebDriver session on the program' },
    );
    await this.waitForPage();
  }

  async stop() {
    if (this.alive) {
      this.proc.kill('SIGKILL');
      await this.exited;
    }
    await super.stop();
  }
}
