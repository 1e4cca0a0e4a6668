import { useState, type ReactNode } from 'react';
import { Button, Modal } from 'antd';
import { Compass, KeyRound, Sparkles } from 'lucide-react';
import { demoApi } from '../api/demo';
import { notifyStoresChanged } from '../lib/events';
import { feedback, toastError } from '../lib/feedback';
import { markOnboardingSeen } from './onboardingSeen';

interface Props {
  open: boolean;
  onClose: () => void;
  onConnect: () => void;
  onStartTour: () => void;
}

interface ChoiceProps {
  autoFocus?: boolean;
  icon: ReactNode;
  title: ReactNode;
  line: string;
  accent?: boolean;
  disabled?: boolean;
  onClick: () => void;
}

function Choice({ autoFocus, icon, title, line, accent, disabled, onClick }: ChoiceProps) {
  return (
    <button
      type="button"
      autoFocus={autoFocus}
      className={`vl-welcome-choice${accent ? ' vl-welcome-choice-accent' : ''}`}
      disabled={disabled}
      onClick={onClick}
    >
      <span className="vl-welcome-choice-icon">{icon}</span>
      <span>
        <span className="vl-welcome-choice-title">{title}</span>
        <span className="vl-welcome-choice-line">{line}</span>
      </span>
    </button>
  );
}

export function WelcomeDialog({ open, onClose, onConnect, onStartTour }: Props) {
  const [loading, setLoading] = useState(false);

  const loadDemo = async () => {
    setLoading(true);
    try {
      const summary = await demoApi.seed();
      await markOnboardingSeen();
      notifyStoresChanged();
      void feedback.message.success(
        `已载入演示数据：${summary.stores} 店铺 · ${summary.products} 商品，14 页均可探索`,
      );
      onClose();
      onStartTour();
    } catch (err) {
      toastError(err);
    } finally {
      setLoading(false);
    }
  };

  const connect = async () => {
    await markOnboardingSeen();
    onConnect();
  };

  const later = async () => {
    await markOnboardingSeen();
    onClose();
  };

  return (
    <Modal
      open={open}
      centered
      width={520}
      footer={null}
      mask={{ closable: false }}
      onCancel={later}
      className="vl-welcome"
    >
      <div className="vl-welcome-head">
        <div className="vl-welcome-tile">
          <Compass size={30} color="var(--accent)" />
        </div>
        <h2>欢迎使用 Velstrand 岭帆</h2>
        <p>
          亚马逊跨境多店运营驾驶舱——把你所有店铺的<b>真实利润、广告、库存、评价</b>聚到一屏，数据全程本地化、不上云。
        </p>
      </div>
      <div className="vl-welcome-choices">
        <Choice
          autoFocus
          icon={<Sparkles size={22} />}
          title={loading ? '先载入演示数据体验（载入中…）' : '先载入演示数据体验'}
          line="无需任何凭据，一键点亮全部 14 个页面的样例数据，先看产品能干什么"
          disabled={loading}
          onClick={loadDemo}
        />
        <Choice
          accent
          icon={<KeyRound size={22} />}
          title="接入我的亚马逊店铺"
          line="分步向导教你从卖家中心拿到 SP-API 凭据（专业卖家账号），凭据本地加密保存"
          onClick={connect}
        />
      </div>
      <div className="vl-welcome-later">
        <Button type="text" size="small" onClick={later}>
          稍后再说
        </Button>
      </div>
    </Modal>
  );
}
