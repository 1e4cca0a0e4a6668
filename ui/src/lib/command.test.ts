import { afterEach, describe, expect, it } from 'vitest';
import { installShell, ipcError, Reject } from '../test/shell';
import { errorMessage, invoke, parseIpcError } from './command';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => shell?.uninstall());

describe('invoke', () => {
  it('sends camelCase keys, leaves out undefined members and resolves with the result', async () => {
    shell = installShell({ list_stores: () => [{ id: 's1' }], list_store_groups: () => [] });
    await expect(invoke('list_stores', { groupId: undefined })).resolves.toEqual([{ id: 's1' }]);
    await invoke('list_store_groups');
    expect(shell.calls).toEqual([
      { cmd: 'list_stores', args: {} },
      { cmd: 'list_store_groups', args: {} },
    ]);
  });

  it('resolves null for a command without result', async () => {
    shell = installShell({ set_config: () => null });
    await expect(invoke('set_config', { key: 'a', value: '1' })).resolves.toBeNull();
  });
});

describe('parseIpcError', () => {
  it.each<[string, unknown, { code: string; message: string }]>([
    ['an error object', { code: 'NOT_FOUND', message: "未找到: 配置项 'x' 不存在" }, { code: 'NOT_FOUND', message: "未找到: 配置项 'x' 不存在" }],
    ['JSON text of an error object', '{"code":"INVALID_INPUT","message":"参数无效: 配置键不能为空"}', { code: 'INVALID_INPUT', message: '参数无效: 配置键不能为空' }],
    ['plain text', 'invalid args `key` for command `get_config`', { code: 'UNKNOWN', message: 'invalid args `key` for command `get_config`' }],
    ['JSON text that is no error object', '[1,2]', { code: 'UNKNOWN', message: '[1,2]' }],
    ['an object with an empty code', { code: '', message: 'x' }, { code: 'UNKNOWN', message: '[object Object]' }],
    ['an object without message', { code: 'INTERNAL' }, { code: 'UNKNOWN', message: '[object Object]' }],
    ['an error thrown in the page', new TypeError('boom'), { code: 'UNKNOWN', message: 'TypeError: boom' }],
    ['undefined', undefined, { code: 'UNKNOWN', message: 'undefined' }],
  ])('turns %s into an IpcError', (_name, input, expected) => {
    expect(parseIpcError(input)).toEqual(expected);
  });
});

describe('errorMessage of real rejections', () => {
  it('shows the message of a failed command, not a generic text', async () => {
    shell = installShell({ get_config: ({ key }) => ipcError('NOT_FOUND', `未找到: 配置项 '${key}' 不存在`) });
    const err = await invoke('get_config', { key: 'onboarding_seen' }).catch((e) => e);
    expect(parseIpcError(err).code).toBe('NOT_FOUND');
    expect(errorMessage(err)).toBe("未找到: 配置项 'onboarding_seen' 不存在");
  });

  it('shows plain-text rejections as they are, with the code UNKNOWN', async () => {
    shell = installShell({ set_current_role: () => new Reject('invalid args `role` for command `set_current_role`') });
    const err = await invoke('set_current_role', { role: 'nobody' }).catch((e) => e);
    expect(parseIpcError(err)).toEqual({
      code: 'UNKNOWN',
      message: 'invalid args `role` for command `set_current_role`',
    });
  });

  it('shows the text of an unknown command', async () => {
    shell = installShell({});
    const err = await invoke('no_such_command').catch((e) => e);
    expect(parseIpcError(err)).toEqual({ code: 'UNKNOWN', message: 'Command no_such_command not found' });
  });
});
