import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

export interface PageRoute {
  /** Child path under "/"; undefined marks the index route. */
  path?: string;
  Page: LazyExoticComponent<ComponentType>;
}

// Each page is its own chunk, fetched on the first visit of its route.
// Pages of the other menu entries register here as they land.
export const PAGE_ROUTES: readonly PageRoute[] = [{ Page: lazy(() => import('../pages/Dashboard')) }];
