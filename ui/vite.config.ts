import { createServer, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The frame as the page first renders it, with the component styles it uses,
// goes into the index page: the window shows it before any script has run.
function prerenderFrame(): Plugin {
  let root = '';
  return {
    name: 'velstrand-prerender-frame',
    apply: 'build',
    configResolved(config) {
      root = config.root;
    },
    async transformIndexHtml(html) {
      const server = await createServer({
        configFile: false,
        root,
        logLevel: 'error',
        appType: 'custom',
        plugins: [react()],
        server: { middlewareMode: true, hmr: false, ws: false },
      });
      try {
        const { renderFrame } = await server.ssrLoadModule('/src/prerender.tsx');
        const { frame, styles } = (await renderFrame()) as { frame: string; styles: string };
        return html
          .replace('</title>', `</title>\n    ${styles}`)
          .replace('<div id="root"></div>', `<div id="root">${frame}</div>`);
      } finally {
        await server.close();
      }
    },
  };
}

// The build is embedded in the desktop program and served from its own
// scheme, so asset URLs stay relative to the index page. The view library
// gets a chunk of its own; the component library and the icons are split
// with the modules that use them, so the first screen loads only what it
// shows. Each page is a chunk of its own, fetched on its first visit.
export default defineConfig({
  base: './',
  plugins: [react(), prerenderFrame()],
  build: {
    // The CMake build passes --outDir, a folder inside its build tree.
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 2000,
    cssCodeSplit: false,
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            { name: 'react', test: /node_modules[\\/](react|react-dom|react-router|scheduler)[\\/]/, priority: 2 },
          ],
        },
      },
    },
  },
  // Component tests render the real component library in jsdom, which is slow.
  test: { environment: 'jsdom', setupFiles: ['src/test/setup.ts'], testTimeout: 60000 },
});
