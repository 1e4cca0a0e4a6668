import type { MouseEvent } from 'react';
import { appWindow } from '../lib/ipc';

/** The empty part of the header moves the window; a double click toggles maximise. */
export function TitleBarDragArea() {
  const onMouseDown = (e: MouseEvent) => {
    if (e.button !== 0 || e.buttons !== 1) return;
    const action = e.detail === 2 ? appWindow.toggleMaximize() : appWindow.startDragging();
    action.catch(() => undefined);
  };
  return <div className="vl-drag-area" onMouseDown={onMouseDown} />;
}
