import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App, ConfigProvider } from 'antd';
import { afterEach, describe, expect, it } from 'vitest';
import { installShell, ipcError, type CommandImpl } from '../../test/shell';
import McpPage from './index';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => {
  cleanup();
  shell?.uninstall();
});

const CAPS = [
  { key: 'list_stores', title: '列出店铺', description: '返回已授权店铺及分组/站点', write: false },
  { key: 'ppc_apply_optimization', title: '应用广告优化', description: '执行否词/调价等广告变更', write: true },
];
const TOKEN = { id: 't1', name: 'old', capabilities: ['list_stores'], storeScope: ['s1'], revoked: false, createdAt: '2026-01-01 00:00:00', lastUsedAt: null };

function mount(commands: Record<string, CommandImpl> = {}) {
  shell = installShell({
    list_mcp_capabilities: () => CAPS,
    list_mcp_tokens: () => [TOKEN, { ...TOKEN, id: 't0', revoked: true }],
    mcp_audit_count: () => 7,
    'plugin:path|resolve_directory': () => '/opt/vl "x"/bin',
    ...commands,
  });
  return render(
    <ConfigProvider button={{ autoInsertSpace: false }}>
      <App>
        <McpPage />
      </App>
    </ConfigProvider>,
  );
}

const text = () => document.body.textContent ?? '';
const dialog = (title: string) => screen.getByText(title).closest('.ant-modal') as HTMLElement;
const issueButton = () => dialog('签发 Scoped Token').querySelector('.ant-btn-primary') as HTMLElement;

async function pickCapability(label: string) {
  const select = dialog('签发 Scoped Token').querySelector('.ant-select') as HTMLElement;
  fireEvent.mouseDown(select.querySelector('.ant-select-content, .ant-select-selector') ?? select);
  fireEvent.click(await screen.findByTitle(label));
}

describe('MCP access page', () => {
  it('loads the three lists and names the bridge beside the program, escaped', async () => {
    mount();
    await screen.findByText('累计 7 次 MCP 调用');
    expect(text()).toContain('已签发 1 个生效 token');
    expect(text()).toContain('list_stores · 1 店铺');
    expect(screen.getAllByText('已吊销').length).toBe(1);
    await waitFor(() => expect(document.querySelector('.vl-mcp-snippet')?.textContent).toContain('/opt/vl \\"x\\"/bin/velstrand-mcp'));
    expect(shell!.callsOf('plugin:path|resolve_directory')).toEqual([{ cmd: 'plugin:path|resolve_directory', args: { directory: 19 } }]);
    const snippet = JSON.parse(document.querySelector('.vl-mcp-snippet')!.textContent!);
    expect(snippet.mcpServers.velstrand.command).toBe('/opt/vl "x"/bin/velstrand-mcp');
  });

  it('issues one token however often 签发 is pressed, shows it once, and drops it', async () => {
    let answer: (v: unknown) => void = () => undefined;
    mount({ issue_mcp_token: () => new Promise((resolve) => (answer = resolve)) });
    await screen.findByText('累计 7 次 MCP 调用');
    const row = document.querySelector('[data-client="Cursor"]') as HTMLElement;
    fireEvent.click(within(row).getByRole('button'));
    expect((screen.getByPlaceholderText('如 Claude Code #1') as HTMLInputElement).value).toBe('Cursor');
    await pickCapability('list_stores（只读）');

    fireEvent.click(issueButton());
    await waitFor(() => expect(shell!.callsOf('issue_mcp_token').length).toBe(1));
    fireEvent.click(issueButton());
    fireEvent.click(issueButton());
    expect(shell!.callsOf('issue_mcp_token')).toEqual([
      { cmd: 'issue_mcp_token', args: { name: 'Cursor', capabilities: ['list_stores'] } },
    ]);

    answer({ id: 'n1', name: 'Cursor', token: 'f'.repeat(64) });
    await screen.findByText('f'.repeat(64));
    expect(shell!.callsOf('issue_mcp_token').length).toBe(1);
    fireEvent.click(screen.getByText('我已保存').closest('button')!);
    await waitFor(() => expect(text()).not.toContain('f'.repeat(64)));
  });

  it('keeps the dialog and its values when the program refuses the name', async () => {
    mount({ issue_mcp_token: () => ipcError('INVALID_INPUT', '参数无效: token 名称不能为空') });
    await screen.findByText('累计 7 次 MCP 调用');
    fireEvent.click(document.querySelector('.vl-mcp-tokens .ant-card-extra button')!);
    fireEvent.change(screen.getByPlaceholderText('如 Claude Code #1'), { target: { value: '   ' } });
    fireEvent.change(screen.getByPlaceholderText('store-1, store-2'), { target: { value: ', ,' } });
    await pickCapability('ppc_apply_optimization（写·审批）');
    fireEvent.click(issueButton());
    await screen.findByText('参数无效: token 名称不能为空');
    expect(shell!.callsOf('issue_mcp_token')[0].args).toEqual({ name: '   ', capabilities: ['ppc_apply_optimization'], storeScope: [] });
    expect(dialog('签发 Scoped Token').closest('.ant-modal-wrap')?.getAttribute('style') ?? '').not.toContain('display: none');
    expect((screen.getByPlaceholderText('store-1, store-2') as HTMLInputElement).value).toBe(', ,');
  });
});
