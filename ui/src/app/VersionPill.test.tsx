import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Updater } from '../lib/useUpdater';
import { installShell, Reject } from '../test/shell';
import { VersionPill } from './VersionPill';

let shell: ReturnType<typeof installShell>;
beforeEach(() => {
  shell = installShell({ 'plugin:app|version': () => '0.1.0' });
});
afterEach(() => {
  cleanup();
  shell.uninstall();
});

describe('VersionPill', () => {
  const updater = (over: Partial<Updater>): Updater => ({
    phase: 'idle',
    updateInfo: null,
    progress: 0,
    error: null,
    checkForUpdate: async () => undefined,
    installAndRelaunch: async () => undefined,
    promptRestartConfirm: () => undefined,
    ...over,
  });

  it('holds its place, hidden, until the version arrives, then shows it in the same box', async () => {
    let answer!: (v: string) => void;
    shell.uninstall();
    shell = installShell({ 'plugin:app|version': () => new Promise<string>((r) => (answer = r)) });
    const { container } = render(<VersionPill updater={updater({})} />);
    const slot = container.querySelector('.titlebar-version-slot');
    expect(slot?.closest('[aria-hidden="true"]')).toBeTruthy();
    expect(container.querySelector('button')).toBeNull();
    await waitFor(() => expect(shell.callsOf('plugin:app|version')).toHaveLength(1));
    await act(async () => answer('0.1.0'));
    expect(container.querySelector('.titlebar-version-slot')).toBeNull();
    expect(container.querySelector('.titlebar-version-btn')?.textContent).toBe('v0.1.0');
  });

  it('is not drawn when the version cannot be read', async () => {
    shell.uninstall();
    shell = installShell({ 'plugin:app|version': () => new Reject('no version') });
    const { container } = render(<VersionPill updater={updater({})} />);
    await waitFor(() => expect(shell.callsOf('plugin:app|version')).toHaveLength(1));
    await act(async () => undefined);
    expect(container.innerHTML).toBe('');
  });

  it('is not drawn for an empty version', async () => {
    shell.uninstall();
    shell = installShell({ 'plugin:app|version': () => '' });
    const { container } = render(<VersionPill updater={updater({})} />);
    await act(async () => undefined);
    expect(container.innerHTML).toBe('');
  });

  it.each([
    [{ phase: 'idle' }, 'titlebar-version-btn', 'v0.1.0', false],
    [{ phase: 'checking' }, 'titlebar-version-btn', 'v0.1.0', true],
    [{ phase: 'available', error: '更新包签名无效' }, 'update-badge', 'v0.1.0v0.2.0更新包签名无效', false],
    [{ phase: 'downloading', progress: 42 }, 'update-badge', 'v0.1.0v0.2.042%', true],
    [{ phase: 'ready' }, 'update-badge update-badge-ready', 'v0.1.0v0.2.0 · 重启更新', false],
    [{ phase: 'installing' }, 'update-badge update-badge-ready', 'v0.1.0重启中…', true],
  ] as const)('%j: %s "%s"', async (state, className, text, disabled) => {
    const { container } = render(
      <VersionPill updater={updater({ ...state, updateInfo: { version: '0.2.0' } })} />,
    );
    const button = await screen.findByRole('button');
    expect(button.className).toBe(className);
    expect(container.textContent).toBe(text);
    expect((button as HTMLButtonElement).disabled).toBe(disabled);
  });
});
