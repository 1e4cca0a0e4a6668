import { Suspense, useEffect } from 'react';
import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { page, routeAt } from './routes';

function counted() {
  const mounts = { count: 0 };
  function Loaded() {
    useEffect(() => {
      mounts.count += 1;
    }, []);
    return <p>loaded</p>;
  }
  let arrive!: () => void;
  const arrived = new Promise<void>((r) => (arrive = r));
  const route = page('x', () => arrived.then(() => ({ default: Loaded })));
  return { route, mounts, arrive };
}

const inSuspense = (Page: React.ComponentType) => (
  <Suspense fallback={<p>spinner</p>}>
    <Page />
  </Suspense>
);

describe('page routes', () => {
  it('render a page whose chunk was fetched in the first commit, without the spinner', async () => {
    const { route, arrive } = counted();
    arrive();
    await route.preload();
    render(inSuspense(route.Page));
    expect(screen.getByText('loaded')).toBeTruthy();
    expect(screen.queryByText('spinner')).toBeNull();
  });

  it('show the spinner until a page arrives, and mount it once', async () => {
    const { route, mounts, arrive } = counted();
    const view = render(inSuspense(route.Page));
    expect(screen.getByText('spinner')).toBeTruthy();
    await act(async () => arrive());
    await screen.findByText('loaded');
    view.rerender(inSuspense(route.Page));
    expect(screen.getByText('loaded')).toBeTruthy();
    expect(mounts.count).toBe(1);
  });

  it.each([
    ['/', undefined],
    ['/stores', 'stores'],
    ['/products', 'products'],
    ['/products/B0ABCDEFGH', 'products/:asin'],
    ['/settings/', 'settings'],
  ])('find the page of %s', (pathname, path) => {
    const route = routeAt(pathname);
    expect(route).toBeTruthy();
    expect(route?.path).toBe(path);
  });

  it('find no page for a path without one', () => {
    expect(routeAt('/nothing-here')).toBeUndefined();
    expect(routeAt('/products/a/b')).toBeUndefined();
  });
});
