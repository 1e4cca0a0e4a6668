// A stand-in for the desktop program's end of the command channel, for page
// tests in jsdom: it answers each posted call the way the shell does, with
// {"ok": result} or {"err": value}. The page's own ipc module stays real.
import { COMMAND_URL } from '../lib/ipc';

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

/** A command's answer: its result, or a thrown IpcError object / text. */
export type CommandImpl = (args: Record<string, unknown>) => unknown;

export class Reject {
  constructor(readonly value: unknown) {}
}

/**
 * Answers the page's command calls (the JSON text it posts to the command
 * URL) with `answer`'s JSON text; every other request goes to the real fetch.
 * Returns the function that puts the real fetch back.
 */
export function stubCommandChannel(answer: (text: string) => Promise<string> | string): () => void {
  const realFetch = globalThis.fetch;
  globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = input instanceof Request ? input.url : String(input);
    if (url !== COMMAND_URL || init?.method !== 'POST') return realFetch(input, init);
    return new Response(await answer(String(init.body)));
  };
  return () => {
    globalThis.fetch = realFetch;
  };
}

export function installShell(commands: Record<string, CommandImpl>) {
  const calls: Call[] = [];
  const uninstall = stubCommandChannel(async (raw) => {
    const call = JSON.parse(raw) as Call;
    calls.push(call);
    const impl = commands[call.cmd];
    if (!impl) return JSON.stringify({ err: `Command ${call.cmd} not found` });
    try {
      const result = await impl(call.args);
      if (result instanceof Reject) return JSON.stringify({ err: result.value });
      return JSON.stringify({ ok: result ?? null });
    } catch (e) {
      return JSON.stringify({ err: e });
    }
  });
  return {
    calls,
    /** Calls of one command, in order. */
    callsOf: (cmd: string) => calls.filter((c) => c.cmd === cmd),
    uninstall,
  };
}

/** The error object a failed command answers with. */
export const ipcError = (code: string, message: string) => new Reject({ code, message });
