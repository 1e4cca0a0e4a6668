import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { notifyStoresChanged } from '../lib/events';
import { installShell } from '../test/shell';
import { selectionStore } from '../stores/selection';
import { StoreSwitcher } from './StoreSwitcher';

const store = (id: string, displayName: string, countryCode: string, groupId: string | null = null) => ({
  id,
  displayName,
  countryCode,
  groupId,
});

let stores = [store('s1', '美国主店', 'US', 'g1'), store('s2', '德国店', 'DE')];
let shell: ReturnType<typeof installShell>;

beforeEach(() => {
  stores = [store('s1', '美国主店', 'US', 'g1'), store('s2', '德国店', 'DE')];
  selectionStore.setState({ currentStoreId: 'all', currentStoreLabel: '全部店铺', currentGroup: 'all' });
  shell = installShell({
    list_stores: ({ groupId }) => stores.filter((s) => !groupId || s.groupId === groupId),
    list_store_groups: () => [{ id: 'g1', name: '北美组' }],
  });
});
afterEach(() => {
  cleanup();
  shell.uninstall();
});

const openMenu = () => fireEvent.click(screen.getByRole('button'));

describe('StoreSwitcher', () => {
  it('lists stores as name（country）with a count badge', async () => {
    render(<StoreSwitcher />);
    await screen.findByText('2');
    openMenu();
    expect(await screen.findByText('美国主店（US）')).toBeTruthy();
    expect(screen.getByText('德国店（DE）')).toBeTruthy();
    expect(shell.callsOf('list_stores')[0].args).toEqual({});
  });

  it('reloads on vl:stores-changed and falls back to all stores when the chosen one is gone', async () => {
    render(<StoreSwitcher />);
    await screen.findByText('2');
    openMenu();
    fireEvent.click(await screen.findByText('德国店（DE）'));
    expect(selectionStore.getState()).toMatchObject({ currentStoreId: 's2', currentStoreLabel: '德国店（DE）' });

    stores = stores.filter((s) => s.id !== 's2');
    act(() => notifyStoresChanged());
    await waitFor(() => expect(selectionStore.getState().currentStoreId).toBe('all'));
    expect(selectionStore.getState().currentStoreLabel).toBe('全部店铺');
    expect(screen.getByText('1')).toBeTruthy();
  });

  it('filters by group and drops a chosen store outside the group', async () => {
    selectionStore.setState({ currentStoreId: 's2', currentStoreLabel: '德国店（DE）' });
    render(<StoreSwitcher />);
    await screen.findByText('2');
    act(() => selectionStore.getState().setCurrentGroup('g1'));
    await waitFor(() => expect(selectionStore.getState().currentStoreId).toBe('all'));
    expect(shell.callsOf('list_stores').at(-1)!.args).toEqual({ groupId: 'g1' });
  });

  it('reads 未接入店铺 without a badge when there are no stores', async () => {
    stores = [];
    render(<StoreSwitcher />);
    await waitFor(() => expect(shell.callsOf('list_store_groups').length).toBe(1));
    const button = screen.getByRole('button');
    expect(button.textContent).toBe('未接入店铺');
    openMenu();
    await waitFor(() => expect(document.querySelectorAll('.ant-dropdown-menu-item-disabled').length).toBe(1));
    expect(screen.queryByText('全部店铺')).toBeNull();
  });

  it('keeps its lists when a fetch fails', async () => {
    render(<StoreSwitcher />);
    await screen.findByText('2');
    shell.uninstall();
    shell = installShell({ list_store_groups: () => [] });
    act(() => notifyStoresChanged());
    await waitFor(() => expect(shell.callsOf('list_stores').length).toBe(1));
    expect(screen.getByText('2')).toBeTruthy();
  });
});
