import { lazy, useState, type ComponentType } from 'react';
import { matchPath } from 'react-router';

export interface PageRoute {
  /** Child path under "/"; undefined marks the index route. */
  path?: string;
  Page: ComponentType;
  /** Fetches the page's chunk; a page mounted after that renders at once. */
  preload: () => Promise<void>;
}

type PageModule = { default: ComponentType };

// Each page is its own chunk, fetched on the first visit of its route. A page
// whose chunk is already there is rendered directly: suspending would show
// the spinner and hold the page back for the library's fallback throttle.
export function page(path: string | undefined, load: () => Promise<PageModule>): PageRoute {
  let loaded: ComponentType | undefined;
  let fetching: Promise<PageModule> | undefined;
  const fetchPage = () =>
    (fetching ??= load().then((m) => {
      loaded = m.default;
      return m;
    }));
  const Lazy = lazy(fetchPage);
  function Page() {
    // Chosen once per mount, so the page is never remounted when it arrives.
    const [Component] = useState<ComponentType>(() => loaded ?? Lazy);
    return <Component />;
  }
  return { path, Page, preload: () => fetchPage().then(() => undefined) };
}

export const PAGE_ROUTES: readonly PageRoute[] = [
  page(undefined, () => import('../pages/Dashboard')),
  page('stores', () => import('../pages/Stores')),
  page('products', () => import('../pages/Products')),
  page('products/:asin', () => import('../pages/Products/Detail')),
  page('profit', () => import('../pages/Profit')),
  page('ppc', () => import('../pages/Ppc')),
  page('listing', () => import('../pages/Listing')),
  page('monitor', () => import('../pages/Monitor')),
  page('inventory', () => import('../pages/Inventory')),
  page('returns', () => import('../pages/Returns')),
  page('reimbursement', () => import('../pages/Reimbursement')),
  page('tax', () => import('../pages/Tax')),
  page('customer', () => import('../pages/Customer')),
  page('mcp', () => import('../pages/Mcp')),
  page('settings', () => import('../pages/Settings')),
  page('about', () => import('../pages/About')),
];

/** The page route of a router path ("/", "/stores", "/products/B0…"), if any. */
export function routeAt(pathname: string): PageRoute | undefined {
  return PAGE_ROUTES.find((r) => matchPath(`/${r.path ?? ''}`, pathname));
}

/** Fetches the page of a router path, if it has one. */
export function preloadPage(pathname: string): Promise<void> {
  return routeAt(pathname)?.preload() ?? Promise.resolve();
}
