// The tests' stand-in model provider (tools/provider-stub of the same build)
// as a server on 127.0.0.1 for the program under test, and the vlcall steps
// that make it the default chat model.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { appBinary, vlcall } from './app.mjs';

/** The stand-in's API key unless it is started with another. */
export const STUB_API_KEY = 'sk-test-5f1c9e';

export function providerStubBinary() {
  return (
    process.env.VELSTRAND_PROVIDER_STUB ||
    path.resolve(path.dirname(appBinary()), '../../tools/provider-stub/provider-stub')
  );
}

/**
 * Starts the stand-in for the test's duration; resolves with its base URL
 * (http://127.0.0.1:PORT), which it prints first.
 */
export function startProviderStub(t) {
  return new Promise((resolve, reject) => {
    const child = spawn(providerStubBinary(), [], { stdio: ['ignore', 'pipe', 'pipe'] });
    t.cleanups.push(() => child.kill('SIGTERM'));
    let out = '';
    let err = '';
    child.on('error', reject);
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => reject(new Error(`provider-stub exited ${code}: ${err}`)));
    child.stdout.on('data', (d) => {
      out += d;
      const line = out.split('\n');
      if (line.length > 1) resolve(line[0].trim());
    });
  });
}

async function must(home, cmd, args) {
  const r = await vlcall(home, cmd, args);
  if (!r.ok) throw new Error(`vlcall ${cmd} failed: ${JSON.stringify(r.error)}`);
  return r.value;
}

/**
 * Saves an OpenAI-compatible account at `endpoint` and a chat model under it
 * as the default; the stand-in answers by model name ("listing", "slow", …).
 * Returns the model id.
 */
export async function defaultChatModel(home, endpoint, model = 'listing') {
  const accountId = await must(home, 'save_provider_account', {
    input: { name: `stub ${model}`, endpoint, protocol: 'openai', apiKey: STUB_API_KEY },
  });
  const modelId = await must(home, 'save_ai_model', { input: { accountId, kind: 'chat', model } });
  await must(home, 'set_default_ai_model', { id: modelId });
  return modelId;
}
