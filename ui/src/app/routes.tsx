import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

export interface PageRoute {
  /** Child path under "/"; undefined marks the index route. */
  path?: string;
  Page: LazyExoticComponent<ComponentType>;
}

// Each page is its own chunk, fetched on the first visit of its route.
export const PAGE_ROUTES: readonly PageRoute[] = [
  { Page: lazy(() => import('../pages/Dashboard')) },
  { path: 'stores', Page: lazy(() => import('../pages/Stores')) },
  { path: 'products', Page: lazy(() => import('../pages/Products')) },
  { path: 'products/:asin', Page: lazy(() => import('../pages/Products/Detail')) },
  { path: 'profit', Page: lazy(() => import('../pages/Profit')) },
  { path: 'ppc', Page: lazy(() => import('../pages/Ppc')) },
  { path: 'listing', Page: lazy(() => import('../pages/Listing')) },
  { path: 'monitor', Page: lazy(() => import('../pages/Monitor')) },
  { path: 'inventory', Page: lazy(() => import('../pages/Inventory')) },
  { path: 'returns', Page: lazy(() => import('../pages/Returns')) },
  { path: 'reimbursement', Page: lazy(() => import('../pages/Reimbursement')) },
  { path: 'tax', Page: lazy(() => import('../pages/Tax')) },
  { path: 'customer', Page: lazy(() => import('../pages/Customer')) },
  { path: 'mcp', Page: lazy(() => import('../pages/Mcp')) },
  { path: 'settings', Page: lazy(() => import('../pages/Settings')) },
  { path: 'about', Page: lazy(() => import('../pages/About')) },
];
