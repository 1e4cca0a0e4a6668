import { cleanup, configure } from '@testing-library/react';
import { message, Modal, notification } from 'antd';
import { afterAll, afterEach } from 'vitest';

// jsdom lacks the media-query interface that the component library's grid
// and the theme switch read; answer "no match" like a light-mode desktop.
if (!window.matchMedia) {
  window.matchMedia = (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      addListener: () => undefined,
      removeListener: () => undefined,
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

// Nor does it lay anything out, so size observers never fire.
if (typeof window.ResizeObserver === 'undefined') {
  window.ResizeObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}

// The component library asks for pseudo-element styles to measure scrollbars;
// jsdom only knows element styles and complains about each such call.
const elementStyle = window.getComputedStyle.bind(window);
window.getComputedStyle = (elt: Element) => elementStyle(elt);

// The tests run beside the program's other test suites; on a loaded machine
// rendering the component library takes seconds, so waits allow for it.
configure({ asyncUtilTimeout: 8000 });

// Without the runner's globals the testing library does not unmount what a
// test rendered; a tree left mounted keeps scheduling work after the file's
// environment is gone.
afterEach(() => cleanup());

// Closing animations of dialogs and pop-ups finish on timers of their own; let
// them run before a test file's environment goes away. The static toasts and
// dialogs live in roots of their own, with timers of seconds: close them first.
// (Asked with nothing shown, the static services would mount their roots.)
afterAll(() => {
  if (document.querySelector('.ant-message')) message.destroy();
  if (document.querySelector('.ant-notification')) notification.destroy();
  Modal.destroyAll();
  return new Promise((resolve) => setTimeout(resolve, 500));
});
