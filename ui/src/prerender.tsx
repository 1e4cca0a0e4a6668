// Build-time only (never part of the page bundle): the frame as the page
// first renders it (light theme, the index route, nothing loaded), and the
// component styles that frame uses. The index page shows both before any
// script has run; at run time the component library finds these styles
// already in the page and does not compute them again.
import { StrictMode } from 'react';
import { renderToString } from 'react-dom/server';
import { prerender } from 'react-dom/static';
import { JSDOM } from 'jsdom';
import { createCache, extractStyle, StyleProvider } from '@ant-design/cssinjs';

/** The program's window width at first start (the frame is laid out for it). */
const WINDOW = { width: 1330, height: 830 };

export async function renderFrame(): Promise<{ frame: string; styles: string }> {
  const dom = new JSDOM('<!doctype html><html><body></body></html>', { url: 'velstrand://localhost/' });
  Object.defineProperty(dom.window, 'innerWidth', { value: WINDOW.width });
  Object.defineProperty(dom.window, 'innerHeight', { value: WINDOW.height });
  const g = globalThis as Record<string, unknown>;
  const globals = {
    window: dom.window,
    document: dom.window.document,
    getComputedStyle: dom.window.getComputedStyle.bind(dom.window),
  };
  const saved = Object.fromEntries(Object.keys(globals).map((k) => [k, g[k]]));
  Object.assign(g, globals);
  try {
    const { AppRoot } = await import('./app/AppRoot');
    const cache = createCache();
    const tree = (
      <StrictMode>
        <StyleProvider cache={cache}>
          <AppRoot />
        </StyleProvider>
      </StrictMode>
    );
    const frame = renderToString(tree);
    // Once more with the first page's lazy module loaded: its styles join the
    // frame's, though the frame keeps the empty content it starts with.
    await new Response((await prerender(tree)).prelude).text();
    return { frame, styles: extractStyle(cache) };
  } finally {
    Object.assign(g, saved);
  }
}
