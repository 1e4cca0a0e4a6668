import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ContextMenu, copyText, rowKeyProps, useContextMenu, type ContextMenuItem } from './ContextMenu';

interface Row {
  sku: string;
  asin?: string;
}

const ROWS: Row[] = [{ sku: 'SKU-1', asin: 'B01' }, { sku: 'SKU-2' }, { sku: 'NONE' }];

function Harness({ onSelect }: { onSelect: (key: string, row: Row) => void }) {
  const { state, openAt, close } = useContextMenu<Row>();
  const buildItems = (r: Row): ContextMenuItem[] =>
    r.sku === 'NONE'
      ? []
      : [{ key: 'copySku', label: '复制 SKU' }, ...(r.asin ? [{ key: 'copyAsin', label: '复制 ASIN' }] : [])];
  return (
    <div data-testid="scroller">
      {ROWS.map((r) => (
        <div key={r.sku} onContextMenu={(e) => openAt(r, e)}>
          {r.sku}
        </div>
      ))}
      <ContextMenu state={state} onClose={close} buildItems={buildItems} onSelect={onSelect} />
    </div>
  );
}

const menuItems = () =>
  [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].map(
    (e) => e.textContent,
  );

afterEach(cleanup);

describe('ContextMenu', () => {
  it('opens at the pointer with the row items and hands the chosen key and row back', async () => {
    const picked: [string, Row][] = [];
    render(<Harness onSelect={(k, r) => picked.push([k, r])} />);
    fireEvent.contextMenu(screen.getByText('SKU-1'), { clientX: 40, clientY: 50 });
    await waitFor(() => expect(menuItems()).toEqual(['复制 SKU', '复制 ASIN']));
    const anchor = document.querySelector<HTMLElement>('span[style*="position: fixed"]')!;
    expect([anchor.style.left, anchor.style.top]).toEqual(['40px', '50px']);

    fireEvent.click(screen.getByText('复制 ASIN'));
    expect(picked).toEqual([['copyAsin', ROWS[0]]]);
    await waitFor(() => expect(menuItems()).toEqual([]));
  });

  it('reopens for another row, and closes on Escape or scrolling without selecting', async () => {
    const picked: unknown[] = [];
    render(<Harness onSelect={(k) => picked.push(k)} />);
    fireEvent.contextMenu(screen.getByText('SKU-1'));
    await waitFor(() => expect(menuItems().length).toBe(2));
    fireEvent.mouseDown(screen.getByText('SKU-2'));
    fireEvent.contextMenu(screen.getByText('SKU-2'));
    await waitFor(() => expect(menuItems()).toEqual(['复制 SKU']));

    fireEvent.keyDown(document.body, { key: 'Escape' });
    await waitFor(() => expect(menuItems()).toEqual([]));

    fireEvent.contextMenu(screen.getByText('SKU-1'));
    await waitFor(() => expect(menuItems().length).toBe(2));
    fireEvent.scroll(screen.getByTestId('scroller'));
    await waitFor(() => expect(menuItems()).toEqual([]));
    expect(picked).toEqual([]);
  });

  it('opens nothing for a row without items', async () => {
    render(<Harness onSelect={() => undefined} />);
    fireEvent.contextMenu(screen.getByText('NONE'));
    await new Promise((r) => setTimeout(r, 50));
    expect(menuItems()).toEqual([]);
  });
});

function KeyboardHarness({ onSelect, onActivate }: { onSelect: (key: string, row: Row) => void; onActivate: (row: Row) => void }) {
  const { state, openAt, close } = useContextMenu<Row>();
  const buildItems = (): ContextMenuItem[] => [
    { key: 'copySku', label: '复制 SKU' },
    { key: 'copyAsin', label: '复制 ASIN' },
  ];
  return (
    <div>
      {ROWS.slice(0, 2).map((r) => (
        <div key={r.sku} data-testid={r.sku} {...rowKeyProps(r, openAt, onActivate)}>
          {r.sku}
          <button type="button">act</button>
        </div>
      ))}
      <ContextMenu state={state} onClose={close} buildItems={buildItems} onSelect={onSelect} />
    </div>
  );
}

const focusedText = () => (document.activeElement as HTMLElement | null)?.textContent;

describe('ContextMenu from the keyboard', () => {
  it.each([
    ['the context-menu key', { key: 'ContextMenu' }],
    ['Shift+F10', { key: 'F10', shiftKey: true }],
  ])('%s on a focused row opens its menu with the focus inside; Escape gives the focus back', async (_, keys) => {
    const picked: string[] = [];
    render(<KeyboardHarness onSelect={(k) => picked.push(k)} onActivate={() => undefined} />);
    const row = screen.getByTestId('SKU-2');
    expect(row.tabIndex).toBe(0);
    row.focus();
    fireEvent.keyDown(row, keys);
    await waitFor(() => expect(menuItems()).toEqual(['复制 SKU', '复制 ASIN']));
    await waitFor(() => expect(focusedText()).toBe('复制 SKU'));

    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    await waitFor(() => expect(menuItems()).toEqual([]));
    expect(document.activeElement).toBe(row);
    expect(picked).toEqual([]);
  });

  it('picks an item with Enter for the focused row and returns the focus to it', async () => {
    const picked: [string, Row][] = [];
    render(<KeyboardHarness onSelect={(k, r) => picked.push([k, r])} onActivate={() => undefined} />);
    const row = screen.getByTestId('SKU-1');
    row.focus();
    fireEvent.keyDown(row, { key: 'ContextMenu' });
    await waitFor(() => expect(focusedText()).toBe('复制 SKU'));
    fireEvent.click(document.activeElement!);
    expect(picked).toEqual([['copySku', ROWS[0]]]);
    expect(document.activeElement).toBe(row);
  });

  it('Enter on a row does what a click does; keys on the row\'s own buttons stay theirs', async () => {
    const activated: Row[] = [];
    render(<KeyboardHarness onSelect={() => undefined} onActivate={(r) => activated.push(r)} />);
    const row = screen.getByTestId('SKU-1');
    fireEvent.keyDown(row, { key: 'Enter' });
    expect(activated).toEqual([ROWS[0]]);

    const button = row.querySelector('button')!;
    fireEvent.keyDown(button, { key: 'Enter' });
    fireEvent.keyDown(button, { key: 'ContextMenu' });
    await new Promise((r) => setTimeout(r, 50));
    expect(activated).toEqual([ROWS[0]]);
    expect(menuItems()).toEqual([]);
  });
});

describe('copyText', () => {
  const messages = () => [...document.querySelectorAll('.ant-message-notice')].map((e) => e.textContent);

  it.each([
    ['ASIN', '已复制ASIN'],
    ['', '已复制'],
  ])('with label "%s" says %s', async (label, shown) => {
    const written: string[] = [];
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async (t: string) => void written.push(t) },
    });
    await act(() => copyText('B0ABCDEFGH', label));
    expect(written).toEqual(['B0ABCDEFGH']);
    await waitFor(() => expect(messages()).toContain(shown));
  });

  it('says 复制失败 when the clipboard refuses, and does not reject', async () => {
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async () => Promise.reject(new Error('denied')) },
    });
    await expect(act(() => copyText('x', 'SKU'))).resolves.toBeUndefined();
    await waitFor(() => expect(messages()).toContain('复制失败'));
  });
});
