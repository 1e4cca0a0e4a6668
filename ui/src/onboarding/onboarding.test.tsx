import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App } from 'antd';
import { afterEach, describe, expect, it } from 'vitest';
import { STORES_CHANGED_EVENT } from '../lib/events';
import { installShell, ipcError, type CommandImpl } from '../test/shell';
import { StoreConnectWizard } from './StoreConnectWizard';
import { WelcomeDialog } from './WelcomeDialog';

let shell: ReturnType<typeof installShell> | undefined;
afterEach(() => {
  cleanup();
  shell?.uninstall();
});

function countStoresChanged() {
  const seen = { count: 0 };
  const on = () => seen.count++;
  window.addEventListener(STORES_CHANGED_EVENT, on);
  return seen;
}

const toasts = () => [...document.querySelectorAll('.ant-message-notice')].map((e) => e.textContent);

describe('WelcomeDialog', () => {
  function mount(commands: Record<string, CommandImpl>) {
    shell = installShell({ set_config: () => null, ...commands });
    const log: string[] = [];
    render(
      <App>
        <WelcomeDialog
          open
          onClose={() => log.push('close')}
          onConnect={() => log.push('connect')}
          onStartTour={() => log.push('tour')}
        />
      </App>,
    );
    return log;
  }

  it('loads demo data, marks onboarding seen, announces the stores and moves on to the tour', async () => {
    const changed = countStoresChanged();
    const log = mount({ seed_demo_data: () => ({ stores: 3, products: 9, reviews: 3, messages: 3 }) });
    fireEvent.click(screen.getByText('先载入演示数据体验'));
    await waitFor(() => expect(log).toEqual(['close', 'tour']));
    expect(shell!.callsOf('set_config')).toEqual([{ cmd: 'set_config', args: { key: 'onboarding_seen', value: '1' } }]);
    expect(changed.count).toBe(1);
    await waitFor(() => expect(toasts()).toContain('已载入演示数据：3 店铺 · 9 商品，14 页均可探索'));
  });

  it('stays open without writing the key when demo data fail to load', async () => {
    const log = mount({ seed_demo_data: () => ipcError('DATABASE_ERROR', '数据库错误: database is locked') });
    fireEvent.click(screen.getByText('先载入演示数据体验'));
    await waitFor(() => expect(toasts()).toContain('数据库错误: database is locked'));
    expect(log).toEqual([]);
    expect(shell!.callsOf('set_config')).toEqual([]);
    expect(screen.getByText('先载入演示数据体验').closest('button')!.disabled).toBe(false);
  });

  it.each([
    ['稍后再说', ['close']],
    ['接入我的亚马逊店铺', ['connect']],
  ])('"%s" marks onboarding seen first', async (button, expected) => {
    const log = mount({});
    fireEvent.click(screen.getByText(button));
    await waitFor(() => expect(log).toEqual(expected));
    expect(shell!.callsOf('set_config').length).toBe(1);
  });

  it('still closes when the key cannot be written', async () => {
    const log = mount({ set_config: () => ipcError('DATABASE_ERROR', '数据库错误: readonly') });
    fireEvent.click(screen.getByText('稍后再说'));
    await waitFor(() => expect(log).toEqual(['close']));
  });
});

describe('StoreConnectWizard', () => {
  const MARKETS = [
    { marketplaceId: 'ATVPDKIKX0DER', countryCode: 'US', name: 'Amazon.com', region: 'NA', currency: 'USD', domain: 'amazon.com' },
    { marketplaceId: 'A1PA6795UKMFR9', countryCode: 'DE', name: 'Amazon.de', region: 'EU', currency: 'EUR', domain: 'amazon.de' },
  ];

  function mount(commands: Record<string, CommandImpl>) {
    shell = installShell({ list_marketplaces: () => MARKETS, set_config: () => null, ...commands });
    const done: number[] = [];
    render(
      <App>
        <StoreConnectWizard open onClose={() => undefined} onDone={() => done.push(1)} />
      </App>,
    );
    return done;
  }

  const button = (name: string) => screen.getByText(name).closest('button')!;
  const toLastStep = () => {
    for (let i = 0; i < 3; i++) fireEvent.click(button('下一步'));
  };
  const type = (placeholder: string, value: string) =>
    fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });

  async function fill(skipRefreshToken = false) {
    toLastStep();
    type('如：美国主店', '  德国店 ');
    fireEvent.mouseDown(document.querySelector('.ant-select')!.querySelector('.ant-select-content, input')!);
    fireEvent.click(await screen.findByText('DE · Amazon.de（EU/EUR）'));
    await waitFor(() => expect((screen.getByPlaceholderText('NA / EU / FE') as HTMLInputElement).value).toBe('EU'));
    expect((screen.getByPlaceholderText('USD / EUR / JPY') as HTMLInputElement).value).toBe('EUR');
    type('amzn1.application-oa2-client.…', 'amzn1.application-oa2-client.abc');
    type('amzn1.oa2-cs.v1.…', 'secret');
    if (!skipRefreshToken) type('Atzr|…', 'Atzr|token');
  }

  it('puts the URL of a link that cannot open in its warning', async () => {
    mount({ 'plugin:opener|open_url': () => ipcError('OPENER', 'no handler') });
    fireEvent.click(screen.getByText('亚马逊官方：注册开发者与应用指南'));
    const url = 'https://developer-docs.amazon.com/sp-api/docs/registering-your-application';
    await waitFor(() => expect(toasts()).toContain(`无法打开链接，请手动复制到浏览器：${url}`));
    expect(shell!.callsOf('plugin:opener|open_url').map((c) => c.args.url)).toEqual([url]);
  });

  it('walks four steps: 上一步 disabled first, 保存并接入 only on the last', async () => {
    mount({});
    expect(button('上一步').disabled).toBe(true);
    expect(screen.queryByText('保存并接入')).toBeNull();
    fireEvent.click(button('下一步'));
    expect(button('上一步').disabled).toBe(false);
    fireEvent.click(button('下一步'));
    fireEvent.click(button('下一步'));
    expect(screen.queryByText('下一步')).toBeNull();
    expect(screen.getByText('保存并接入')).toBeTruthy();
    expect(shell!.callsOf('list_marketplaces').length).toBe(1);
  });

  it('refuses an empty refresh token in the form before any command', async () => {
    mount({ add_store_authorization: () => 'new-id' });
    await fill(true);
    fireEvent.click(button('保存并接入'));
    expect(await screen.findByText('请输入 refresh token')).toBeTruthy();
    expect(shell!.callsOf('add_store_authorization')).toEqual([]);
  });

  it('saves the seven members, marks onboarding seen, announces the store and shows the done view', async () => {
    const changed = countStoresChanged();
    const done = mount({ add_store_authorization: () => 'new-id' });
    await fill();
    fireEvent.click(button('保存并接入'));
    expect(await screen.findByText('店铺已接入！')).toBeTruthy();
    expect(shell!.callsOf('add_store_authorization')).toEqual([
      {
        cmd: 'add_store_authorization',
        args: {
          input: {
            displayName: '  德国店 ',
            marketplaceId: 'A1PA6795UKMFR9',
            region: 'EU',
            currency: 'EUR',
            lwaClientId: 'amzn1.application-oa2-client.abc',
            lwaClientSecret: 'secret',
            refreshToken: 'Atzr|token',
          },
        },
      },
    ]);
    expect(shell!.callsOf('set_config')).toEqual([{ cmd: 'set_config', args: { key: 'onboarding_seen', value: '1' } }]);
    expect(changed.count).toBe(1);
    expect(done).toEqual([1]);
  });

  it('shows the failure and keeps the entered values', async () => {
    const done = mount({ add_store_authorization: () => ipcError('INVALID_INPUT', '参数无效: 店铺名称不能为空') });
    await fill();
    fireEvent.click(button('保存并接入'));
    await waitFor(() => expect(toasts()).toContain('参数无效: 店铺名称不能为空'));
    expect((screen.getByPlaceholderText('Atzr|…') as HTMLInputElement).value).toBe('Atzr|token');
    expect(done).toEqual([]);
    expect(shell!.callsOf('set_config')).toEqual([]);
  });
});
