import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App, ConfigProvider } from 'antd';
import { afterEach, describe, expect, it } from 'vitest';
import { installShell, type CommandImpl } from '../../test/shell';
import StoresPage from './index';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => {
  cleanup();
  shell?.uninstall();
});

const STORE = {
  id: 's1',
  sellerId: 'seller-1',
  marketplaceId: 'A1PA6795UKMFR9',
  groupId: 'g1',
  displayName: '德国二店',
  currency: 'EUR',
  status: 'active',
  sortOrder: 7,
  createdAt: '',
  updatedAt: '',
  deletedAt: null,
  countryCode: 'DE',
  marketplaceName: '德国',
  region: 'EU',
  groupName: '北美一组',
  sellerName: 'ACME Trading',
};

function mount(commands: Record<string, CommandImpl> = {}) {
  shell = installShell({
    list_stores: () => [STORE],
    list_store_groups: () => [{ id: 'g1', name: '北美一组', color: null, sortOrder: 0, createdAt: '', updatedAt: '', deletedAt: null }],
    list_marketplaces: () => [{ marketplaceId: 'ATVPDKIKX0DER', countryCode: 'US', name: '美国', region: 'NA', currency: 'USD', domain: 'amazon.com' }],
    ...commands,
  });
  return render(
    <ConfigProvider button={{ autoInsertSpace: false }}>
      <App>
        <StoresPage />
      </App>
    </ConfigProvider>,
  );
}

const modal = (title: string) =>
  [...document.querySelectorAll('.ant-modal')].find((m) => m.querySelector('.ant-modal-title')?.textContent === title) as HTMLElement;
const button = (root: HTMLElement, label: string) =>
  [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === label) as HTMLElement;
const input = (placeholder: string) => screen.getByPlaceholderText(placeholder) as HTMLInputElement;

describe('stores page dialogs', () => {
  it('keeps the new-group name across 取消, creates one group on a double click, sends only the name', async () => {
    let answer: (v: unknown) => void = () => undefined;
    mount({ create_store_group: () => new Promise((resolve) => (answer = resolve)) });
    await screen.findByText('德国二店');

    fireEvent.click(button(document.body, '新建分组'));
    fireEvent.change(input('如 北美一组 / 代运营·客户A'), { target: { value: '北美二组' } });
    fireEvent.click(button(modal('新建分组'), '取消'));
    await waitFor(() => expect(screen.queryByPlaceholderText('如 北美一组 / 代运营·客户A')).toBeNull());
    fireEvent.click(button(document.body, '新建分组'));
    await waitFor(() => expect(input('如 北美一组 / 代运营·客户A').value).toBe('北美二组'));

    const ok = button(modal('新建分组'), '创建');
    fireEvent.click(ok);
    fireEvent.click(ok);
    await waitFor(() => expect(shell!.callsOf('create_store_group').length).toBe(1));
    await act(async () => {
      fireEvent.click(ok);
      await new Promise((r) => setTimeout(r, 50));
    });
    expect(shell!.callsOf('create_store_group')).toEqual([{ cmd: 'create_store_group', args: { input: { name: '北美二组' } } }]);
    await act(async () => answer('g2'));
    await screen.findByText('已新建分组');
    // The groups are reloaded after the success.
    await waitFor(() => expect(shell!.callsOf('list_store_groups').length).toBe(2));
  });

  it('edits with the store sort order and leaves a cleared group out', async () => {
    mount({ update_store: () => null });
    await screen.findByText('德国二店');
    fireEvent.click(screen.getByText('编辑'));
    await waitFor(() => expect((document.querySelector('.ant-modal input#displayName') as HTMLInputElement).value).toBe('德国二店'));
    const clear = modal('编辑店铺').querySelector('.ant-select-clear') as HTMLElement;
    fireEvent.click(clear);
    fireEvent.click(button(modal('编辑店铺'), '保存'));
    await screen.findByText('已保存店铺');
    expect(shell!.callsOf('update_store')).toEqual([
      {
        cmd: 'update_store',
        args: {
          id: 's1',
          input: { sellerId: 'seller-1', marketplaceId: 'A1PA6795UKMFR9', displayName: '德国二店', currency: 'EUR', status: 'active', sortOrder: 7 },
        },
      },
    ]);
  });

  it('refuses an empty authorisation in the form, and keeps typed credentials across 取消', async () => {
    mount();
    await screen.findByText('德国二店');
    fireEvent.click(button(document.body, '添加店铺授权'));
    fireEvent.change(input('Atzr|…'), { target: { value: 'Atzr|typed' } });
    fireEvent.click(button(modal('添加店铺授权'), '授权并保存'));
    await screen.findByText('请输入店铺名');
    expect(screen.getByText('请输入 LWA client_id')).toBeTruthy();
    expect(shell!.callsOf('add_store_authorization')).toEqual([]);
    fireEvent.click(button(modal('添加店铺授权'), '取消'));
    await waitFor(() => expect(screen.queryByPlaceholderText('Atzr|…')).toBeNull());
    fireEvent.click(button(document.body, '添加店铺授权'));
    await waitFor(() => expect(input('Atzr|…').value).toBe('Atzr|typed'));
  });
});
