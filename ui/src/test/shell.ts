// A stand-in for the desktop program's end of the message channel, for page
// tests in jsdom: it answers each posted call the way the shell does, with
// {"ok": result} or {"err": value}. The page's own ipc module stays real.

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

/** A command's answer: its result, or a thrown IpcError object / text. */
export type CommandImpl = (args: Record<string, unknown>) => unknown;

export class Reject {
  constructor(readonly value: unknown) {}
}

export function installShell(commands: Record<string, CommandImpl>) {
  const calls: Call[] = [];
  window.webkit = {
    messageHandlers: {
      velstrand: {
        postMessage: async (raw: unknown) => {
          const call = JSON.parse(raw as string) as Call;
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
        },
      },
    },
  };
  return {
    calls,
    /** Calls of one command, in order. */
    callsOf: (cmd: string) => calls.filter((c) => c.cmd === cmd),
    uninstall: () => {
      delete window.webkit;
    },
  };
}

/** The error object a failed command answers with. */
export const ipcError = (code: string, message: string) => new Reject({ code, message });
