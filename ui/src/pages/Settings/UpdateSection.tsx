// The 关于 tab's manual update: the "检查更新" button and the "软件更新"
// dialog, which downloads and installs through its own update handle (the
// header's pill keeps a separate one; the program refuses a second download
// or install while one runs).
import { CheckCircleFilled, LoadingOutlined } from '@ant-design/icons';
import { Button, Modal, Progress } from 'antd';
import { useRef, useState } from 'react';
import { errorMessage } from '../../lib/command';
import { feedback, toastError } from '../../lib/feedback';
import { formatSize } from '../../lib/format';
import { checkUpdate, relaunch, type DownloadEvent, type Update } from '../../lib/ipc';
import { downloadPercent } from '../../lib/useUpdater';

type DialogPhase = 'found' | 'downloading' | 'downloaded';

export function UpdateSection() {
  const [checking, setChecking] = useState(false);
  const [found, setFound] = useState<Update | null>(null);
  const [open, setOpen] = useState(false);
  const [phase, setPhase] = useState<DialogPhase>('found');
  const [percent, setPercent] = useState(0);
  const [received, setReceived] = useState(0);
  const [total, setTotal] = useState(0);
  const foundRef = useRef<Update | null>(null);

  const hold = (update: Update) => {
    const previous = foundRef.current;
    if (previous && previous !== update) void previous.close().catch(() => undefined);
    foundRef.current = update;
    setFound(update);
  };

  const check = async () => {
    setChecking(true);
    try {
      const update = await checkUpdate();
      if (update) {
        hold(update);
        setOpen(true);
      } else {
        void feedback.message.success('当前已是最新版本');
      }
    } catch (err) {
      void feedback.message.warning(`检查更新失败: ${errorMessage(err)}`);
    } finally {
      setChecking(false);
    }
  };

  const install = async () => {
    if (!found) return;
    setPhase('downloading');
    setPercent(0);
    setReceived(0);
    setTotal(0);
    let got = 0;
    let length = 0;
    try {
      await found.downloadAndInstall((event: DownloadEvent) => {
        if (event.event === 'Started') {
          length = event.data.contentLength ?? 0;
          setTotal(length);
        } else if (event.event === 'Progress') {
          got += event.data.chunkLength;
          setReceived(got);
          if (length > 0) setPercent(downloadPercent(got, length));
        } else if (event.event === 'Finished') {
          setPhase('downloaded');
          setPercent(100);
        }
      });
      setPhase('downloaded');
    } catch (err) {
      feedback.modal.error({ title: '更新失败', content: errorMessage(err) });
      setPhase('found');
    }
  };

  const close = () => {
    if (phase === 'downloading') return;
    setPhase('found');
    setPercent(0);
    setReceived(0);
    setTotal(0);
    setOpen(false);
  };

  const downloading = phase === 'downloading';
  const footer =
    phase === 'found'
      ? [
          <Button key="later" onClick={close}>
            稍后
          </Button>,
          <Button key="install" type="primary" onClick={() => void install()}>
            安装更新
          </Button>,
        ]
      : phase === 'downloaded'
        ? [
            <Button key="restart" type="primary" onClick={() => void relaunch().catch(toastError)}>
              重启应用
            </Button>,
          ]
        : null;

  return (
    <>
      <Button loading={checking} onClick={() => void check()}>
        检查更新
      </Button>
      <Modal
        title="软件更新"
        open={open}
        onCancel={close}
        footer={footer}
        closable={!downloading}
        mask={{ closable: !downloading }}
        keyboard={!downloading}
        destroyOnHidden
      >
        {found && (
          <div className="update-dialog">
            <div>
              <strong>新版本：</strong>
              {found.version}
            </div>
            {found.body && (
              <div style={{ marginTop: 12 }}>
                <strong>更新日志：</strong>
                <div
                  className="update-dialog-notes"
                  style={{
                    marginTop: 6,
                    padding: '8px 10px',
                    borderRadius: 6,
                    background: 'rgba(0,0,0,0.04)',
                    maxHeight: 200,
                    overflow: 'auto',
                    whiteSpace: 'pre-wrap',
                  }}
                >
                  {found.body}
                </div>
              </div>
            )}
            {phase === 'downloading' && (
              <div style={{ marginTop: 16 }}>
                <div>
                  <LoadingOutlined spin style={{ marginRight: 8 }} />
                  正在下载更新...
                </div>
                <Progress percent={percent} />
                {total > 0 && (
                  <div className="update-dialog-size">{`${formatSize(received)} / ${formatSize(total)}`}</div>
                )}
              </div>
            )}
            {phase === 'downloaded' && (
              <div style={{ marginTop: 16 }}>
                <CheckCircleFilled style={{ color: '#52c41a', fontSize: 18, marginRight: 8 }} />
                下载完成，重启应用以完成更新
              </div>
            )}
          </div>
        )}
      </Modal>
    </>
  );
}
