import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './app/AppRoot';
import { appWindow } from './lib/ipc';
import './styles/global.css';
import './app/shell.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);

// The window is visible from its creation; these requests only cover a slow
// first paint and may be refused by the shell.
const showWindow = () => appWindow.show().catch(() => undefined);
void showWindow();
setTimeout(showWindow, 500);
setTimeout(showWindow, 5000);
