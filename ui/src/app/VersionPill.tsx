// The header's version pill: the running version, and the update process of
// useUpdater (checking, downloading with its percent, ready to restart).
import { Tooltip } from 'antd';
import { ArrowRight, CircleCheck, Download, RefreshCw } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { getVersion } from '../lib/ipc';
import { useUpdater, type Updater } from '../lib/useUpdater';
import './VersionPill.css';

interface Props {
  updater: Updater;
}

function Hover({ title, children }: { title: string | null; children: ReactNode }) {
  if (!title) return <>{children}</>;
  return (
    <Tooltip title={title}>
      <span className="version-pill-wrap">{children}</span>
    </Tooltip>
  );
}

// Holds the pill's place until the program has answered the version, so the
// header's controls do not move when it arrives (digits are equally wide).
function VersionSlot() {
  return (
    <span className="version-pill-wrap" aria-hidden="true">
      <span className="titlebar-version-slot">
        <span>v0.0.0</span>
        <RefreshCw size={12} />
      </span>
    </span>
  );
}

export function VersionPill({ updater }: Props) {
  // undefined while the program has not answered; null when it has no version.
  const [version, setVersion] = useState<string | null | undefined>(undefined);
  const { phase, updateInfo, progress, error, checkForUpdate, promptRestartConfirm } = updater;

  useEffect(() => {
    let live = true;
    getVersion()
      .then((v) => live && setVersion(typeof v === 'string' && v !== '' ? v : null))
      .catch(() => live && setVersion(null));
    return () => {
      live = false;
    };
  }, []);

  if (version === undefined) return <VersionSlot />;
  if (!version) return null;
  const current = <span className="version-pill-cur">v{version}</span>;
  const arrow = <ArrowRight size={11} className="version-pill-arrow" />;
  const next = updateInfo ? `v${updateInfo.version}` : null;

  if (next && (phase === 'ready' || phase === 'installing')) {
    const installing = phase === 'installing';
    return (
      <Hover title={installing ? null : `${next} 已就绪，点击查看更新说明并重启`}>
        <button
          type="button"
          className="update-badge update-badge-ready"
          disabled={installing}
          onClick={installing ? undefined : promptRestartConfirm}
        >
          {current}
          {arrow}
          {installing ? <RefreshCw size={12} className="update-badge-spin" /> : <CircleCheck size={12} />}
          {installing ? (
            <span>重启中…</span>
          ) : (
            <span>
              <span className="version-pill-next">{next} · </span>重启更新
            </span>
          )}
        </button>
      </Hover>
    );
  }
  if (next && phase === 'downloading') {
    return (
      <Hover title={`正在下载新版本 ${progress}%`}>
        <button type="button" className="update-badge" disabled>
          {current}
          {arrow}
          <Download size={12} className="update-badge-bounce" />
          <span className="version-pill-next">{next}</span>
          <span className="version-pill-pct">{progress}%</span>
        </button>
      </Hover>
    );
  }
  if (next && phase === 'available') {
    return (
      <div className="version-pill-box">
        <Hover title={`发现新版本 ${next}，点击下载`}>
          <button type="button" className="update-badge" onClick={() => void checkForUpdate()}>
            {current}
            {arrow}
            <Download size={12} />
            <span>{next}</span>
          </button>
        </Hover>
        {error && <div className="version-pill-error">{error}</div>}
      </div>
    );
  }
  const checking = phase === 'checking';
  return (
    <Hover title={checking ? '正在检查更新…' : '点击检查更新'}>
      <button
        type="button"
        className="titlebar-version-btn"
        disabled={checking}
        onClick={() => void checkForUpdate({ manual: true })}
      >
        <span>v{version}</span>
        <RefreshCw size={12} className={checking ? 'update-badge-spin' : undefined} />
      </button>
    </Hover>
  );
}

/** The pill with the frame's one update process. */
export function HeaderVersionPill() {
  const updater = useUpdater();
  return <VersionPill updater={updater} />;
}
