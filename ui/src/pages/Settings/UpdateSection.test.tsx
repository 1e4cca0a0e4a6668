import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { feedback } from '../../lib/feedback';
import { installShell, Reject } from '../../test/shell';
import { UpdateSection } from './UpdateSection';

// The updater plugin stand-in: `download_and_install` hands its progress
// channel to the test, which sends events and finishes it.
let offered: boolean;
let runs: { channel: number; finish: (fail?: string) => void }[];
let shell: ReturnType<typeof installShell>;

beforeEach(() => {
  offered = true;
  runs = [];
  shell = installShell({
    'plugin:updater|check': () =>
      offered
        ? { rid: 3, available: true, currentVersion: '0.1.0', version: '0.2.0', body: '修复若干问题', rawJson: {} }
        : null,
    'plugin:updater|download_and_install': ({ onEvent }) =>
      new Promise((resolve) => {
        runs.push({ channel: onEvent as number, finish: (fail) => resolve(fail ? new Reject(fail) : null) });
      }),
    'plugin:process|restart': () => null,
    'plugin:resources|close': () => null,
  });
});
afterEach(() => {
  cleanup();
  shell.uninstall();
  vi.restoreAllMocks();
});

const send = (event: unknown) => act(() => window.__VELSTRAND_IPC__!.deliver(runs[0].channel, event));
const bar = () => document.querySelector('.ant-progress-indicator')?.textContent;

async function openDialog() {
  render(<UpdateSection />);
  fireEvent.click(screen.getByText('检查更新'));
  await screen.findByText('软件更新');
}

describe('UpdateSection', () => {
  it('says when the program is current, and warns with the message when the check fails', async () => {
    const success = vi.spyOn(feedback.message, 'success');
    const warning = vi.spyOn(feedback.message, 'warning');
    offered = false;
    render(<UpdateSection />);
    fireEvent.click(screen.getByText('检查更新'));
    await waitFor(() => expect(success).toHaveBeenCalledWith('当前已是最新版本'));

    await waitFor(() => expect(document.querySelector('.ant-btn-loading')).toBeNull());
    shell.uninstall();
    shell = installShell({ 'plugin:updater|check': () => new Reject('获取更新清单失败: timeout') });
    fireEvent.click(screen.getByText('检查更新'));
    await waitFor(() => expect(warning).toHaveBeenCalledWith('检查更新失败: 获取更新清单失败: timeout'));
  });

  it('installs with progress; without a length the bar stays at 0 until Finished; then restarts', async () => {
    await openDialog();
    expect(screen.getByText('0.2.0')).toBeTruthy();
    expect(screen.getByText('修复若干问题')).toBeTruthy();
    fireEvent.click(screen.getByText('安装更新'));
    await waitFor(() => expect(runs).toHaveLength(1));
    expect(shell.callsOf('plugin:updater|download_and_install')[0].args).toEqual({ rid: 3, onEvent: runs[0].channel });
    expect(document.querySelector('.ant-modal-close')).toBeNull();
    send({ event: 'Started', data: {} });
    send({ event: 'Progress', data: { chunkLength: 2048 } });
    expect(bar()).toBe('0%');
    expect(screen.queryByText(/KB \//)).toBeNull();
    send({ event: 'Finished' });
    await act(async () => runs[0].finish());
    expect(screen.getByText('下载完成，重启应用以完成更新')).toBeTruthy();
    fireEvent.click(screen.getByText('重启应用'));
    await waitFor(() => expect(shell.callsOf('plugin:process|restart')).toHaveLength(1));
  });

  it('shows sizes with a known length', async () => {
    await openDialog();
    fireEvent.click(screen.getByText('安装更新'));
    await waitFor(() => expect(runs).toHaveLength(1));
    send({ event: 'Started', data: { contentLength: 49152 } });
    send({ event: 'Progress', data: { chunkLength: 12288 } });
    expect(bar()).toBe('25%');
    expect(screen.getByText('12.0 KB / 48.0 KB')).toBeTruthy();
  });

  it('a failure shows 更新失败 and offers 安装更新 again', async () => {
    const failed = vi.spyOn(feedback.modal, 'error').mockImplementation(() => ({ destroy() {}, update() {} }) as never);
    await openDialog();
    fireEvent.click(screen.getByText('安装更新'));
    await waitFor(() => expect(runs).toHaveLength(1));
    await act(async () => runs[0].finish('另一个更新正在下载或安装，请稍后再试'));
    expect(failed).toHaveBeenCalledWith({ title: '更新失败', content: '另一个更新正在下载或安装，请稍后再试' });
    expect(screen.getByText('安装更新')).toBeTruthy();
    expect(document.querySelector('.ant-modal-close')).not.toBeNull();
  });
});
