import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';

let broken = true;
function Page() {
  if (broken) throw new Error('列表渲染失败');
  return <p>页面正常</p>;
}

beforeEach(() => {
  broken = true;
  // React reports caught render errors on the console as well; keep the run quiet.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ErrorBoundary', () => {
  it('shows the failure, logs it, and renders again on 重试', () => {
    render(
      <ErrorBoundary>
        <Page />
      </ErrorBoundary>,
    );
    expect(screen.getByText('页面出错了')).toBeTruthy();
    expect(screen.getByText('列表渲染失败')).toBeTruthy();
    expect(screen.getByText('回到首页')).toBeTruthy();
    expect(vi.mocked(console.error).mock.calls.some((c) => c[0] === '[ErrorBoundary] 页面渲染异常:')).toBe(true);

    broken = false;
    fireEvent.click(screen.getByText(/^重 ?试$/));
    expect(screen.getByText('页面正常')).toBeTruthy();
  });

  it('回到首页 goes to #/; without showHome it is absent; a new key clears the error', () => {
    const { rerender } = render(
      <ErrorBoundary key="/profit">
        <Page />
      </ErrorBoundary>,
    );
    window.location.hash = '#/profit';
    fireEvent.click(screen.getByText('回到首页'));
    expect(window.location.hash).toBe('#/');

    rerender(
      <ErrorBoundary key="/tax" showHome={false}>
        <Page />
      </ErrorBoundary>,
    );
    expect(screen.queryByText('回到首页')).toBeNull();
    broken = false;
    rerender(
      <ErrorBoundary key="/stores">
        <Page />
      </ErrorBoundary>,
    );
    expect(screen.getByText('页面正常')).toBeTruthy();
  });

  it('reads 未知错误 for an error without message', () => {
    function Silent(): never {
      throw new Error('');
    }
    render(
      <ErrorBoundary>
        <Silent />
      </ErrorBoundary>,
    );
    expect(screen.getByText('未知错误')).toBeTruthy();
  });
});
