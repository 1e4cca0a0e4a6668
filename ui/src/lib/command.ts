// The one road from the pages to the program's commands, and how a failure
// becomes the code and message that pages show.
import { invoke as channelInvoke } from './ipc';

export interface IpcError {
  code: string;
  message: string;
}

export type CommandArgs = Record<string, unknown>;

/**
 * Calls a command by its snake_case name with camelCase argument keys.
 * Members set to undefined are left out, which the command reads as "not given".
 */
export function invoke<T = unknown>(cmd: string, args: CommandArgs = {}): Promise<T> {
  const sent: CommandArgs = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) sent[key] = value;
  }
  return channelInvoke<T>(cmd, sent);
}

function asIpcError(value: unknown): IpcError | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const { code, message } = value as Record<string, unknown>;
  if (typeof code === 'string' && code !== '' && typeof message === 'string' && message !== '') {
    return value as IpcError;
  }
  return undefined;
}

/** Turns any rejection (error object, JSON text, plain text, thrown error) into an IpcError. */
export function parseIpcError(err: unknown): IpcError {
  const direct = asIpcError(err);
  if (direct) return direct;
  if (typeof err === 'string') {
    try {
      const parsed = asIpcError(JSON.parse(err));
      if (parsed) return parsed;
    } catch {
      // plain text: shown as it is
    }
    return { code: 'UNKNOWN', message: err };
  }
  return { code: 'UNKNOWN', message: String(err) };
}

export function errorMessage(err: unknown): string {
  return parseIpcError(err).message;
}
