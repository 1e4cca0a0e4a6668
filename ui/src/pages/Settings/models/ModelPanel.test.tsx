import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App, ConfigProvider } from 'antd';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { modelStore } from '../../../stores/model';
import { installShell, ipcError, type CommandImpl } from '../../../test/shell';
import { ModelPanel } from './ModelPanel';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => {
  cleanup();
  shell?.uninstall();
});
beforeEach(() => modelStore.setState({ accounts: [], models: [], loading: false }));

const ACCOUNT = { id: 'a1', name: '深度', endpoint: 'https://api.deepseek.com/v1', protocol: 'openai', extra: '{"presetKey":"deepseek"}', hasKey: true, createdAt: '', updatedAt: '' };

function mount(commands: Record<string, CommandImpl>) {
  shell = installShell({ list_provider_accounts: () => [], list_ai_models: () => [], ...commands });
  render(
    <ConfigProvider button={{ autoInsertSpace: false }}>
      <App>
        <ModelPanel />
      </App>
    </ConfigProvider>,
  );
}

const footerButton = (label: string) =>
  [...document.querySelectorAll('.ant-modal button')].find((b) => b.textContent === label) as HTMLButtonElement;

describe('model panel', () => {
  it('sends one account for two clicks on 保存 while the save runs', async () => {
    let release: () => void = () => undefined;
    mount({ save_provider_account: () => new Promise((r) => (release = () => r('a1'))) });
    await screen.findByText('还没有配置服务商，点右上「添加服务商」开始');
    fireEvent.click(screen.getByText('添加服务商'));
    await screen.findByText('预设服务商');
    const save = footerButton('保存');
    fireEvent.click(save);
    fireEvent.click(save);
    await waitFor(() => expect(shell!.callsOf('save_provider_account').length).toBe(1));
    await act(async () => release());
    await screen.findByText('账号已添加');
    expect(shell!.callsOf('save_provider_account')).toEqual([
      { cmd: 'save_provider_account', args: { input: { name: 'Anthropic Claude', protocol: 'anthropic', extra: '{"presetKey":"anthropic"}' } } },
    ]);
  });

  it('shows a failed refresh after the success toast and keeps the lists', async () => {
    let lists = 0;
    mount({
      list_provider_accounts: () => (++lists > 1 ? ipcError('DATABASE_ERROR', '数据库错误: locked') : [ACCOUNT]),
      list_ai_models: () => [{ id: 'm1', accountId: 'a1', kind: 'vision', model: 'v-1', displayName: null, enabled: true, isDefault: false, params: null, extra: null, createdAt: '', updatedAt: '' }],
      set_default_ai_model: () => null,
    });
    await screen.findByText('v-1');
    // A kind the panel does not offer shows raw, in the tag and in the toast.
    expect(screen.getByText('vision')).toBeTruthy();
    fireEvent.click(screen.getByLabelText('设为该类型默认'));
    await screen.findByText('已设为「vision」默认模型');
    await screen.findByText('数据库错误: locked');
    const notices = [...document.querySelectorAll('.ant-message-notice')].map((n) => n.textContent);
    expect(notices.indexOf('已设为「vision」默认模型')).toBeLessThan(notices.indexOf('数据库错误: locked'));
    expect(screen.getByText('v-1')).toBeTruthy();
    expect(shell!.callsOf('set_default_ai_model')).toEqual([{ cmd: 'set_default_ai_model', args: { id: 'm1' } }]);
  });
});
