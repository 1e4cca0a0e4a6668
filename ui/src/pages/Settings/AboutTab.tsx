import { Card } from 'antd';
import { UpdateSection } from './UpdateSection';

export function AboutTab({ version }: { version: string }) {
  return (
    <Card size="small" title="产品信息">
      <div className="vl-setting-row">
        <div className="vl-setting-text">
          <div className="vl-about-name">
            Velstrand 岭帆 <span className="vl-about-version">v{version}</span>
          </div>
          <div className="vl-setting-desc">亚马逊跨境多店运营驾驶舱 · 数据本地化</div>
          <div className="vl-setting-desc">标识 com.brenmoor.velstrand</div>
        </div>
        <div className="vl-setting-control">
          <UpdateSection />
        </div>
      </div>
    </Card>
  );
}
