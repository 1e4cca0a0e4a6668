import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { feedback } from './feedback';
import { installShell, Reject } from '../test/shell';
import { downloadPercent, releaseNotes, useUpdater } from './useUpdater';

// A stand-in for the program's updater plugin: `check` answers `offered`;
// `download` hands its progress channel to the test, which sends events and
// finishes it when it likes.
let offered: string | null;
let downloads: { channel: number; finish: (fail?: string) => void }[];
let shell: ReturnType<typeof installShell>;

const meta = (version: string) => ({
  rid: 7,
  available: true,
  currentVersion: '0.1.0',
  version,
  body: '修复若干问题',
  rawJson: {},
});

function send(channel: number, event: unknown) {
  act(() => window.__VELSTRAND_IPC__!.deliver(channel, event));
}

beforeEach(() => {
  offered = '0.2.0';
  downloads = [];
  shell = installShell({
    'plugin:app|version': () => '0.1.0',
    'plugin:updater|check': () => (offered ? meta(offered) : null),
    'plugin:updater|download': ({ onEvent }) =>
      new Promise((resolve) => {
        downloads.push({
          channel: onEvent as number,
          finish: (fail) => resolve(fail ? new Reject(fail) : null),
        });
      }),
    'plugin:resources|close': () => null,
  });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  shell.uninstall();
  vi.restoreAllMocks();
});

const start = () => renderHook(() => useUpdater({ autoCheck: false }));

describe('downloadPercent', () => {
  it.each([
    [5, 20, 25],
    [1, 3, 33],
    [2, 3, 67],
    [1, 8, 13], // 12.5 goes up
    [7, 0, 0], // no length
    [20, 20, 100],
  ])('%i of %i is %i%%', (got, total, percent) => {
    expect(downloadPercent(got, total)).toBe(percent);
  });
});

describe('releaseNotes', () => {
  it.each([
    ['  修复\n新增  ', '修复\n新增'],
    ['   ', '本次更新暂无说明。'],
    [undefined, '本次更新暂无说明。'],
  ])('%j shows as %j', (body, shown) => expect(releaseNotes(body)).toBe(shown));
});

describe('useUpdater', () => {
  it('reports progress from the events: 5 of 20 is 25%, then ready', async () => {
    const { result } = start();
    await act(() => result.current.checkForUpdate());
    await waitFor(() => expect(downloads).toHaveLength(1));
    expect(result.current.phase).toBe('downloading');
    expect(result.current.updateInfo).toEqual({ version: '0.2.0', body: '修复若干问题' });
    const { channel, finish } = downloads[0];
    send(channel, { event: 'Started', data: { contentLength: 20 } });
    send(channel, { event: 'Progress', data: { chunkLength: 5 } });
    expect(result.current.progress).toBe(25);
    send(channel, { event: 'Progress', data: { chunkLength: 15 } });
    send(channel, { event: 'Finished' });
    expect(result.current.progress).toBe(100);
    await act(async () => finish());
    expect(result.current.phase).toBe('ready');
  });

  it('stays at 0% without a length until Finished', async () => {
    const { result } = start();
    await act(() => result.current.checkForUpdate());
    await waitFor(() => expect(downloads).toHaveLength(1));
    const { channel, finish } = downloads[0];
    send(channel, { event: 'Started', data: {} });
    send(channel, { event: 'Progress', data: { chunkLength: 4096 } });
    expect(result.current.progress).toBe(0);
    send(channel, { event: 'Finished' });
    expect(result.current.progress).toBe(100);
    await act(async () => finish());
  });

  it('ignores checks while checking, downloading or ready: timer plus click start one download', async () => {
    const { result } = start();
    await act(async () => {
      void result.current.checkForUpdate();
      void result.current.checkForUpdate({ manual: true });
    });
    await waitFor(() => expect(downloads).toHaveLength(1));
    await act(() => result.current.checkForUpdate());
    await act(async () => downloads[0].finish());
    expect(result.current.phase).toBe('ready');
    await act(() => result.current.checkForUpdate({ manual: true }));
    expect(shell.callsOf('plugin:updater|check')).toHaveLength(1);
    expect(shell.callsOf('plugin:updater|download')).toHaveLength(1);
    expect(shell.callsOf('plugin:updater|download')[0].args).toMatchObject({ rid: 7 });
  });

  it('a failed download goes back to available with the error; a new check downloads again', async () => {
    const { result } = start();
    await act(() => result.current.checkForUpdate());
    await waitFor(() => expect(downloads).toHaveLength(1));
    await act(async () => downloads[0].finish('更新包签名无效'));
    expect(result.current.phase).toBe('available');
    expect(result.current.error).toBe('更新包签名无效');
    await act(() => result.current.checkForUpdate());
    await waitFor(() => expect(downloads).toHaveLength(2));
    expect(result.current.error).toBeNull();
  });

  it('no update: idle, and a manual check says so; a failed check is silent unless manual', async () => {
    const success = vi.spyOn(feedback.message, 'success');
    const error = vi.spyOn(feedback.message, 'error');
    offered = null;
    const { result } = start();
    await act(() => result.current.checkForUpdate());
    expect(success).not.toHaveBeenCalled();
    await act(() => result.current.checkForUpdate({ manual: true }));
    expect(result.current.phase).toBe('idle');
    expect(success).toHaveBeenCalledWith('已是最新版本');

    shell.uninstall();
    shell = installShell({ 'plugin:updater|check': () => new Reject('Could not connect to server') });
    await act(() => result.current.checkForUpdate());
    expect(error).not.toHaveBeenCalled();
    expect(result.current.error).toBe('Could not connect to server');
    await act(() => result.current.checkForUpdate({ manual: true }));
    expect(error).toHaveBeenCalledWith('检查更新失败');
    expect(result.current.phase).toBe('idle');
  });

  it('shows the ready notice once per version', async () => {
    const notice = vi.spyOn(feedback.notification, 'success').mockImplementation(() => undefined);
    const { result, rerender } = start();
    await act(() => result.current.checkForUpdate());
    await waitFor(() => expect(downloads).toHaveLength(1));
    await act(async () => downloads[0].finish());
    rerender();
    await act(() => result.current.checkForUpdate());
    rerender();
    expect(notice).toHaveBeenCalledTimes(1);
    expect(notice.mock.calls[0][0]).toMatchObject({
      key: 'updater-ready',
      title: '新版本 v0.2.0 已就绪',
      description: '下载完成，重启应用即可更新到最新版本。',
      duration: false,
      placement: 'bottomRight',
    });
  });

  it('a failed install keeps the update ready with the error', async () => {
    const dialog = vi.spyOn(feedback.modal, 'error').mockImplementation(() => ({ destroy() {}, update() {} }) as never);
    shell.uninstall();
    shell = installShell({
      'plugin:updater|check': () => meta('0.2.0'),
      'plugin:updater|download': () => null,
      'plugin:updater|install': () => new Reject('无法写入文件夹 /opt/v: Permission denied'),
      'plugin:process|restart': () => null,
    });
    const { result } = start();
    await act(() => result.current.checkForUpdate());
    await waitFor(() => expect(result.current.phase).toBe('ready'));
    await act(() => result.current.installAndRelaunch());
    expect(result.current.phase).toBe('ready');
    expect(result.current.error).toBe('无法写入文件夹 /opt/v: Permission denied');
    expect(dialog).toHaveBeenCalledWith(expect.objectContaining({ title: '安装更新失败', okText: '知道了', width: 460 }));
    expect(shell.callsOf('plugin:process|restart')).toHaveLength(0);
  });
});
