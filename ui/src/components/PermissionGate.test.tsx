import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { roleStore } from '../stores/role';
import { PermissionGate } from './PermissionGate';

afterEach(cleanup);

describe('PermissionGate', () => {
  it('passes children through for a role that holds the key', () => {
    roleStore.setState({ role: 'finance' });
    const { container } = render(
      <PermissionGate perm="exportData" mode="disable">
        <button>导出 CSV</button>
      </PermissionGate>,
    );
    expect(container.firstElementChild?.tagName).toBe('BUTTON');
  });

  it('hides children by default for a role without the key', () => {
    roleStore.setState({ role: 'finance' });
    const { container } = render(
      <PermissionGate perm="mcpWrite">
        <button>写入</button>
      </PermissionGate>,
    );
    expect(container.innerHTML).toBe('');
  });

  it('draws children dimmed and unclickable in disable mode', () => {
    roleStore.setState({ role: 'viewer' });
    render(
      <PermissionGate perm="exportData" mode="disable" deniedTip="当前角色无导出权限">
        <button>导出 CSV</button>
      </PermissionGate>,
    );
    const inner = screen.getByRole('button').parentElement!;
    const block = inner.parentElement!;
    expect(block.style.opacity).toBe('0.45');
    expect(block.style.display).toBe('inline-block');
    expect(inner.style.pointerEvents).toBe('none');
  });

  it('follows a role change without remounting', async () => {
    roleStore.setState({ role: 'viewer' });
    const { container } = render(
      <PermissionGate perm="viewProfit">
        <span>利润</span>
      </PermissionGate>,
    );
    expect(container.textContent).toBe('');
    act(() => roleStore.setState({ role: 'boss' }));
    expect(await screen.findByText('利润')).toBeTruthy();
  });
});
