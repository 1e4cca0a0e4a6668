import { cleanup, render, screen } from '@testing-library/react';
import { App } from 'antd';
import { afterEach, describe, expect, it } from 'vitest';
import { installShell, ipcError, type CommandImpl } from '../../test/shell';
import AboutPage from './index';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => {
  cleanup();
  shell?.uninstall();
});

function mount(getSystemInfo: CommandImpl) {
  shell = installShell({ get_system_info: getSystemInfo });
  return render(
    <App>
      <AboutPage />
    </App>,
  );
}

const systemCard = () => document.querySelector('.vl-about-system') as HTMLElement;

describe('about page', () => {
  it('shows only a spinner in the first card while the command runs, the other cards at once', async () => {
    let answer: (v: unknown) => void = () => undefined;
    mount(() => new Promise((resolve) => (answer = resolve)));
    expect(systemCard().querySelector('.ant-spin')).not.toBeNull();
    expect(systemCard().querySelector('.ant-descriptions')).toBeNull();
    expect(systemCard().textContent).not.toContain('无法获取系统信息');
    expect(screen.getByText('技术栈')).toBeTruthy();
    expect(screen.getByText('SQLite 3')).toBeTruthy();
    expect(screen.getByText('作者 & 社区')).toBeTruthy();

    answer({ os: 'linux', arch: 'x86_64', appVersion: '0.1.0', dataDir: '/home/u/.local/share/com.brenmoor.velstrand' });
    await screen.findByText('v0.1.0');
    expect(systemCard().querySelector('.ant-spin')).toBeNull();
    const rows = [...systemCard().querySelectorAll('tr')].map((r) => r.textContent);
    expect(rows).toEqual([
      '操作系统linux',
      'CPU 架构x86_64',
      '应用版本v0.1.0',
      '数据目录/home/u/.local/share/com.brenmoor.velstrand',
    ]);
    expect(shell!.callsOf('get_system_info')).toEqual([{ cmd: 'get_system_info', args: {} }]);
  });

  it.each([
    ['an error object', ipcError('IO_ERROR', 'IO 错误: 无法读取'), 'IO 错误: 无法读取'],
    ['plain text', () => Promise.reject('boom'), 'boom'],
  ])('on %s shows the toast and "无法获取系统信息"', async (_name, failure, toast) => {
    mount(typeof failure === 'function' ? failure : () => failure);
    await screen.findByText('无法获取系统信息');
    expect(systemCard().querySelector('.ant-spin')).toBeNull();
    expect(await screen.findByText(toast)).toBeTruthy();
  });
});
