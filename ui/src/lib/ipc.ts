// The pages' one road to the desktop program: named command calls posted to
// the program's own origin, plus the window, app, event, opener, updater,
// process and dialog operations that the shell grants the window.
//
// Wire form: the page posts the JSON text {"cmd", "args"} to COMMAND_URL and
// reads the JSON text {"ok": value} or {"err": value} from the response.
// Values the shell pushes later (events, download progress) arrive through
// window.__VELSTRAND_IPC__.deliver(channelId, payload).

type Envelope = { ok: unknown } | { err: unknown };

declare global {
  interface Window {
    __VELSTRAND_IPC__?: { deliver(channelId: number, payload: unknown): void };
  }
}

export const COMMAND_URL = 'velstrand://localhost/ipc';

// ---- shell -> page channels ----

const channels = new Map<number, (payload: unknown) => void>();
let nextChannelId = 1;

function installDeliver(): void {
  if (typeof window === 'undefined') return;
  window.__VELSTRAND_IPC__ = {
    deliver(channelId: number, payload: unknown) {
      channels.get(channelId)?.(payload);
    },
  };
}
installDeliver();

function openChannel<T>(handler: (payload: T) => void): number {
  const id = nextChannelId++;
  channels.set(id, (payload) => handler(payload as T));
  return id;
}

function closeChannel(id: number): void {
  channels.delete(id);
}

// ---- command calls ----

function unwrap(reply: unknown): Envelope {
  let value = reply;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      return { err: value };
    }
  }
  if (value && typeof value === 'object' && ('ok' in value || 'err' in value)) {
    return value as Envelope;
  }
  return { err: 'malformed reply from the shell' };
}

/**
 * Calls a command by name with one object of arguments. Resolves with the
 * command's JSON result; rejects with the value the shell sent: an
 * {code, message} object for a failed command, plain text for a call that
 * never reached one (unknown name, refused by the access list, bad args).
 */
export async function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  // JSON text leaves out members whose value is undefined, which the
  // commands read as "not given".
  const message = JSON.stringify({ cmd, args: args ?? {} });
  let reply: string;
  try {
    const response = await fetch(COMMAND_URL, { method: 'POST', body: message });
    reply = await response.text();
  } catch {
    throw 'IPC channel unavailable: the page is not running inside the desktop program';
  }
  const envelope = unwrap(reply);
  if ('err' in envelope) throw envelope.err;
  return envelope.ok as T;
}

// ---- events ----

/** Listens to an event that the shell emits; resolves with the unlisten function. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const channel = openChannel<T>(handler);
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event, handler: channel });
  } catch (e) {
    closeChannel(channel);
    throw e;
  }
  return () => {
    closeChannel(channel);
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}

/** The event the shell emits after the window changed its size. */
export const RESIZED_EVENT = 'vl://resize';

// ---- window ----

export const appWindow = {
  minimize: () => invoke<void>('plugin:window|minimize'),
  toggleMaximize: () => invoke<void>('plugin:window|toggle_maximize'),
  close: () => invoke<void>('plugin:window|close'),
  startDragging: () => invoke<void>('plugin:window|start_dragging'),
  isMaximized: () => invoke<boolean>('plugin:window|is_maximized'),
  show: () => invoke<void>('plugin:window|show'),
  onResized: (handler: () => void) => listen<unknown>(RESIZED_EVENT, () => handler()),
};

// ---- app, opener ----

export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

/** Opens an http(s), mailto or tel address with the system's default handler. */
export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:opener|open_url', { url });
}

// ---- path ----

// The path group's number for the folder of the running program.
const EXECUTABLE_DIRECTORY = 19;

/** The folder of the running program; the bridge is built and installed beside it. */
export function executableDir(): Promise<string> {
  return invoke<string>('plugin:path|resolve_directory', { directory: EXECUTABLE_DIRECTORY });
}

// ---- updater, process ----

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

interface UpdateMetadata {
  rid: number;
  available: boolean;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  rawJson: Record<string, unknown>;
}

export class Update {
  readonly available: boolean;
  readonly currentVersion: string;
  readonly version: string;
  readonly date?: string;
  readonly body?: string;
  readonly rawJson: Record<string, unknown>;
  private readonly rid: number;

  constructor(meta: UpdateMetadata) {
    this.rid = meta.rid;
    this.available = meta.available;
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date;
    this.body = meta.body;
    this.rawJson = meta.rawJson;
  }

  /** Fetches the package; progress arrives as Started, Progress..., Finished. */
  download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return this.withProgress('plugin:updater|download', onEvent);
  }

  /** Installs the package fetched by download(). */
  install(): Promise<void> {
    return invoke<void>('plugin:updater|install', { rid: this.rid });
  }

  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return this.withProgress('plugin:updater|download_and_install', onEvent);
  }

  /** Releases the shell's handle of this update. */
  close(): Promise<void> {
    return invoke<void>('plugin:resources|close', { rid: this.rid });
  }

  private async withProgress(cmd: string, onEvent?: (event: DownloadEvent) => void): Promise<void> {
    const channel = openChannel<DownloadEvent>((e) => onEvent?.(e));
    try {
      await invoke<void>(cmd, { rid: this.rid, onEvent: channel });
    } finally {
      closeChannel(channel);
    }
  }
}

/** Asks the update server; resolves with null when the installed version is current. */
export async function checkUpdate(): Promise<Update | null> {
  const meta = await invoke<UpdateMetadata | null>('plugin:updater|check');
  return meta ? new Update(meta) : null;
}

/** Restarts the desktop program. */
export function relaunch(): Promise<void> {
  return invoke<void>('plugin:process|restart');
}

// ---- dialog ----

export interface FolderDialogOptions {
  title?: string;
  defaultPath?: string;
}

/** Lets the user pick one folder; resolves with its path, or null when cancelled. */
export function openFolderDialog(options: FolderDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|open', {
    options: { directory: true, multiple: false, ...options },
  });
}
