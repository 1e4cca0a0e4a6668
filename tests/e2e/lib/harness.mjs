// The test API: test(name, fn) registers a test; fn receives a context whose
// launch helpers clean up after the test, pass or fail.
import fs from 'node:fs';
import path from 'node:path';
import { DrivenApp, LaunchedApp, makeDataHome } from './app.mjs';
import { startHelper } from './x11.mjs';

export const registered = [];

export function test(name, fn, { timeout = 180000 } = {}) {
  registered.push({ name, fn, timeout });
}

export class TestContext {
  constructor(name, artifactsDir) {
    this.name = name;
    this.cleanups = [];
    this.artifacts = path.join(artifactsDir, name.replace(/[^\w-]+/g, '_'));
  }

  /** A fresh temporary XDG_DATA_HOME, removed after the test. */
  dataHome() {
    const home = makeDataHome();
    this.cleanups.push(() => fs.rmSync(home, { recursive: true, force: true }));
    return home;
  }

  /** Starts the program directly (its exit status is observable). */
  launch(home = this.dataHome()) {
    const app = new LaunchedApp(home);
    this.cleanups.push(() => app.stop());
    return app;
  }

  /** Starts the program through WebKitWebDriver (scripts run in its page). */
  async launchDriven(home = this.dataHome(), { env, binary } = {}) {
    const app = await DrivenApp.start(home, { env, binary });
    this.cleanups.push(() => app.stop());
    return app;
  }

  /** Starts a helper program (e.g. a tray host) for the test's duration. */
  helper(cmd, args) {
    const p = startHelper(cmd, args);
    this.cleanups.push(() => p.kill('SIGTERM'));
    return p;
  }

  /** A path for a file this test leaves behind (screenshots). */
  artifact(file) {
    fs.mkdirSync(this.artifacts, { recursive: true });
    return path.join(this.artifacts, file);
  }

  async cleanup() {
    for (const fn of this.cleanups.reverse()) {
      try {
        await fn();
      } catch {}
    }
  }
}
