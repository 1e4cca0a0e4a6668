import { Card } from 'antd';
import { ModelPanel } from './ModelPanel';

export function ModelTab() {
  return (
    <Card
      size="small"
      title={
        <span>
          模型配置 <span className="vl-model-title-note">（自带 Key，本地直连，软件不中转）</span>
        </span>
      }
    >
      <ModelPanel />
    </Card>
  );
}
