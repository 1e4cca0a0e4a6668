import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './app/AppRoot';
import { preloadPage } from './app/routes';
import { appWindow } from './lib/ipc';

// The index page holds the frame as the first render draws it; React
// replaces it in one commit, so nothing moves. The first page's chunk is
// fetched before that render, so the page comes with the frame instead of
// after a spinner.
const pathname = window.location.hash.slice(1).split('?')[0] || '/';
void preloadPage(pathname)
  .catch(() => undefined)
  .then(() =>
    createRoot(document.getElementById('root')!).render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    ),
  );

// The window is visible from its creation; these requests only cover a slow
// first paint and may be refused by the shell.
const showWindow = () => appWindow.show().catch(() => undefined);
void showWindow();
setTimeout(showWindow, 500);
setTimeout(showWindow, 5000);
