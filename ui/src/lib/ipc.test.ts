import { afterEach, describe, expect, it } from 'vitest';
import { stubCommandChannel } from '../test/shell';
import { checkUpdate, invoke, listen, openFolderDialog } from './ipc';

// A stand-in for the shell's end of the channel: records what the page posted
// and answers with the JSON text envelope that the shell sends.
type Answer = (msg: { cmd: string; args: Record<string, unknown> }) => unknown;
const posted: { cmd: string; args: Record<string, unknown> }[] = [];
let unstub: (() => void) | undefined;

function shell(answer: Answer) {
  unstub = stubCommandChannel((raw) => {
    const msg = JSON.parse(raw);
    posted.push(msg);
    return JSON.stringify(answer(msg));
  });
}

afterEach(() => {
  posted.length = 0;
  unstub?.();
  unstub = undefined;
});

describe('invoke', () => {
  it.each([
    ['a JSON result', { ok: [{ key: 'a', value: '1' }] }, 'resolve', [{ key: 'a', value: '1' }]],
    ['null for a command without result', { ok: null }, 'resolve', null],
    [
      'the {code,message} object of a failed command',
      { err: { code: 'NOT_FOUND', message: '未找到: 配置项 x' } },
      'reject',
      { code: 'NOT_FOUND', message: '未找到: 配置项 x' },
    ],
    ['plain text as sent', { err: 'Command x not found' }, 'reject', 'Command x not found'],
  ])('turns %s into the promise outcome', async (_name, envelope, outcome, expected) => {
    shell(() => envelope);
    const call = invoke('get_all_config');
    if (outcome === 'resolve') await expect(call).resolves.toEqual(expected);
    else await expect(call).rejects.toEqual(expected);
  });

  it('sends the name and leaves out undefined members', async () => {
    shell(() => ({ ok: [] }));
    await invoke('list_stores', { groupId: undefined, keep: 'x' });
    await invoke('list_store_groups');
    expect(posted).toEqual([
      { cmd: 'list_stores', args: { keep: 'x' } },
      { cmd: 'list_store_groups', args: {} },
    ]);
  });

  it('rejects with text when there is no shell', async () => {
    await expect(invoke('x')).rejects.toMatch(/IPC channel unavailable/);
  });
});

describe('channels', () => {
  it('delivers events to a listener until it unlistens', async () => {
    shell(({ cmd }) => ({ ok: cmd === 'plugin:event|listen' ? 7 : null }));
    const seen: unknown[] = [];
    const unlisten = await listen<{ w: number }>('vl://resize', (p) => seen.push(p));
    const channel = posted[0].args.handler as number;
    expect(posted[0]).toEqual({ cmd: 'plugin:event|listen', args: { event: 'vl://resize', handler: channel } });

    window.__VELSTRAND_IPC__!.deliver(channel, { w: 1 });
    unlisten();
    window.__VELSTRAND_IPC__!.deliver(channel, { w: 2 });
    expect(seen).toEqual([{ w: 1 }]);
    await Promise.resolve();
    expect(posted[1]).toEqual({ cmd: 'plugin:event|unlisten', args: { event: 'vl://resize', eventId: 7 } });
  });

  it('reports download progress of an update through its channel', async () => {
    shell(({ cmd, args }) => {
      if (cmd === 'plugin:updater|check') {
        return { ok: { rid: 3, available: true, currentVersion: '0.1.0', version: '0.2.0', rawJson: {} } };
      }
      const ch = args.onEvent as number;
      window.__VELSTRAND_IPC__!.deliver(ch, { event: 'Started', data: { contentLength: 20 } });
      window.__VELSTRAND_IPC__!.deliver(ch, { event: 'Finished' });
      return { ok: null };
    });
    const update = await checkUpdate();
    expect(update?.version).toBe('0.2.0');
    const events: string[] = [];
    await update!.download((e) => events.push(e.event));
    expect(events).toEqual(['Started', 'Finished']);
    expect(posted[1].args.rid).toBe(3);
  });
});

it('asks the dialog plugin for one folder', async () => {
  shell(() => ({ ok: null }));
  await expect(openFolderDialog({ title: '选择备份目录' })).resolves.toBeNull();
  expect(posted[0]).toEqual({
    cmd: 'plugin:dialog|open',
    args: { options: { directory: true, multiple: false, title: '选择备份目录' } },
  });
});
