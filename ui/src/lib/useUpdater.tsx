// The frame's update process: a check 5 s after the frame is laid out and
// every 30 minutes, a download as soon as an update is found, one notice
// when it is ready, and install + restart when the user confirms.
//
// The phase is also kept in a ref so that two triggers in the same tick (the
// timer and a click) see each other: a check that arrives while one is
// already running, or while a download or restart is pending, does nothing.
import { Button } from 'antd';
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorMessage } from './command';
import { feedback } from './feedback';
import { roundHalfUp } from './format';
import { checkUpdate, relaunch, type DownloadEvent, type Update } from './ipc';
import { openUrl } from './opener';

export type UpdaterPhase = 'idle' | 'checking' | 'available' | 'downloading' | 'ready' | 'installing';

export interface UpdateInfo {
  version: string;
  body?: string;
}

export interface UpdaterOptions {
  autoCheck?: boolean;
  checkInterval?: number;
}

export interface Updater {
  phase: UpdaterPhase;
  updateInfo: UpdateInfo | null;
  progress: number;
  error: string | null;
  checkForUpdate: (options?: { manual?: boolean }) => Promise<void>;
  installAndRelaunch: () => Promise<void>;
  promptRestartConfirm: () => void;
}

export const UPDATER_NOTICE_KEY = 'updater-ready';
export const FIRST_CHECK_DELAY = 5000;
export const CHECK_INTERVAL = 1800000;

/** The releases page offered when an installation fails (a build setting). */
export const MANUAL_DOWNLOAD_URL: string =
  import.meta.env.VITE_VELSTRAND_DOWNLOAD_URL || 'https://brenmoor.com/velstrand/releases';

const BUSY: UpdaterPhase[] = ['checking', 'downloading', 'ready', 'installing'];

/** Percent of a download: halves go up; unknown totals stay at 0. */
export function downloadPercent(downloaded: number, total: number): number {
  return total > 0 ? roundHalfUp((downloaded / total) * 100) : 0;
}

/** Release notes as the confirmation shows them. */
export function releaseNotes(body: string | undefined): string {
  const trimmed = (body ?? '').trim();
  return trimmed === '' ? '本次更新暂无说明。' : trimmed;
}

export function useUpdater({ autoCheck = true, checkInterval = CHECK_INTERVAL }: UpdaterOptions = {}): Updater {
  const [phase, setPhaseState] = useState<UpdaterPhase>('idle');
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const phaseRef = useRef<UpdaterPhase>('idle');
  const handleRef = useRef<Update | null>(null);
  const notifiedRef = useRef<string | null>(null);

  const setPhase = useCallback((next: UpdaterPhase) => {
    phaseRef.current = next;
    setPhaseState(next);
  }, []);

  const download = useCallback(
    async (update: Update) => {
      setPhase('downloading');
      setProgress(0);
      setError(null);
      let downloaded = 0;
      let total = 0;
      try {
        await update.download((event: DownloadEvent) => {
          if (event.event === 'Started') {
            total = event.data.contentLength ?? 0;
          } else if (event.event === 'Progress') {
            downloaded += event.data.chunkLength;
            if (total > 0) setProgress(downloadPercent(downloaded, total));
          } else if (event.event === 'Finished') {
            setProgress(100);
          }
        });
        setPhase('ready');
      } catch (err) {
        const text = errorMessage(err);
        console.error('[Updater] 下载失败:', text);
        setError(text);
        setPhase('available');
      }
    },
    [setPhase],
  );

  const checkForUpdate = useCallback(
    async ({ manual = false }: { manual?: boolean } = {}) => {
      if (BUSY.includes(phaseRef.current)) return;
      setPhase('checking');
      setError(null);
      try {
        const update = await checkUpdate();
        // The program holds each handle (and its downloaded package) until
        // it is closed.
        void handleRef.current?.close().catch(() => undefined);
        if (update) {
          handleRef.current = update;
          setUpdateInfo({ version: update.version, body: update.body });
          setPhase('available');
          void download(update);
        } else {
          handleRef.current = null;
          setUpdateInfo(null);
          setPhase('idle');
          if (manual) void feedback.message.success('已是最新版本');
        }
      } catch (err) {
        console.warn('[Updater] 检查失败:', err);
        setError(errorMessage(err));
        setPhase('idle');
        if (manual) void feedback.message.error('检查更新失败');
      }
    },
    [download, setPhase],
  );

  const installAndRelaunch = useCallback(async () => {
    const update = handleRef.current;
    if (!update || phaseRef.current !== 'ready') return;
    setPhase('installing');
    setError(null);
    feedback.notification.destroy(UPDATER_NOTICE_KEY);
    try {
      await update.install();
      await relaunch();
    } catch (err) {
      const text = errorMessage(err);
      console.error('[Updater] 安装失败:', text);
      setError(text);
      setPhase('ready');
      feedback.modal.error({
        width: 460,
        title: '安装更新失败',
        okText: '知道了',
        content: (
          <div>
            <div>{text}</div>
            <div style={{ color: 'var(--text-secondary)', marginTop: 8 }}>可稍后重试，或手动下载最新版本安装：</div>
            <Button
              type="link"
              style={{ padding: 0, height: 'auto', whiteSpace: 'normal', textAlign: 'left' }}
              onClick={() => void openUrl(MANUAL_DOWNLOAD_URL).catch(() => undefined)}
            >
              {MANUAL_DOWNLOAD_URL}
            </Button>
          </div>
        ),
      });
    }
  }, [setPhase]);

  const promptRestartConfirm = useCallback(() => {
    const update = handleRef.current;
    if (!update || phaseRef.current !== 'ready') return;
    const version = update.version;
    feedback.modal.confirm({
      width: 460,
      zIndex: 10000,
      title: `新版本 v${version} 已就绪`,
      okText: '立即重启',
      cancelText: '稍后',
      onOk: () => {
        void installAndRelaunch();
      },
      content: (
        <div style={{ fontSize: 13, lineHeight: 1.6 }}>
          <p style={{ margin: '0 0 8px' }}>{`重启应用即可更新到 v${version}。重启会关闭当前窗口。`}</p>
          <div style={{ fontWeight: 600, marginBottom: 4 }}>更新说明</div>
          <div
            className="update-notes"
            style={{
              whiteSpace: 'pre-wrap',
              maxHeight: 220,
              overflow: 'auto',
              background: 'var(--bg-secondary)',
              border: '1px solid var(--border)',
              borderRadius: 6,
              padding: '8px 10px',
              color: 'var(--text-secondary)',
              fontSize: 12.5,
            }}
          >
            {releaseNotes(update.body)}
          </div>
        </div>
      ),
    });
  }, [installAndRelaunch]);

  // The ready notice: once per version for the life of the pages.
  useEffect(() => {
    if (phase !== 'ready' || !updateInfo || updateInfo.version === notifiedRef.current) return;
    notifiedRef.current = updateInfo.version;
    feedback.notification.success({
      key: UPDATER_NOTICE_KEY,
      title: `新版本 v${updateInfo.version} 已就绪`,
      description: '下载完成，重启应用即可更新到最新版本。',
      duration: false,
      placement: 'bottomRight',
      actions: (
        <Button type="primary" size="small" onClick={promptRestartConfirm}>
          立即重启
        </Button>
      ),
    });
  }, [phase, updateInfo, promptRestartConfirm]);

  useEffect(() => {
    if (!autoCheck) return undefined;
    const first = window.setTimeout(() => void checkForUpdate(), FIRST_CHECK_DELAY);
    const every = window.setInterval(() => void checkForUpdate(), checkInterval);
    return () => {
      window.clearTimeout(first);
      window.clearInterval(every);
    };
  }, [autoCheck, checkInterval, checkForUpdate]);

  return { phase, updateInfo, progress, error, checkForUpdate, installAndRelaunch, promptRestartConfirm };
}
