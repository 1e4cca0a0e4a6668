import { useEffect, useState, type ReactNode } from 'react';
import { theme, Tooltip } from 'antd';
import { Copy, Minus, Square, X } from 'lucide-react';
import { appWindow } from '../lib/ipc';

type Key = 'min' | 'max' | 'close';

export function WindowControls() {
  const { token } = theme.useToken();
  const [hovered, setHovered] = useState<Key | null>(null);
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    let alive = true;
    let unlisten: (() => void) | undefined;
    const query = () =>
      appWindow.isMaximized().then(
        (m) => alive && setMaximized(m),
        () => undefined,
      );
    void query();
    appWindow.onResized(query).then(
      (off) => (alive ? (unlisten = off) : off()),
      () => undefined,
    );
    return () => {
      alive = false;
      unlisten?.();
    };
  }, []);

  const button = (key: Key, tip: string, icon: ReactNode, onClick: () => Promise<void>) => {
    const hot = hovered === key;
    const hotBg = key === 'close' ? '#e81123' : token.colorFillSecondary;
    return (
      <Tooltip title={tip}>
        <button
          type="button"
          aria-label={tip}
          className="vl-window-button"
          style={{
            background: hot ? hotBg : 'transparent',
            color: hot && key === 'close' ? '#fff' : token.colorTextSecondary,
          }}
          onMouseEnter={() => setHovered(key)}
          onMouseLeave={() => setHovered((h) => (h === key ? null : h))}
          onClick={() => onClick().catch(() => undefined)}
        >
          {icon}
        </button>
      </Tooltip>
    );
  };

  return (
    <div className="vl-window-controls">
      {button('min', '最小化', <Minus size={15} strokeWidth={1.5} />, appWindow.minimize)}
      {maximized
        ? button('max', '还原', <Copy size={12} strokeWidth={1.5} />, appWindow.toggleMaximize)
        : button('max', '最大化', <Square size={12} strokeWidth={1.5} />, appWindow.toggleMaximize)}
      {button('close', '关闭', <X size={15} strokeWidth={1.5} />, appWindow.close)}
    </div>
  );
}
