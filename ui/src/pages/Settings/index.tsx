import { useEffect, useState, type ReactNode } from 'react';
import { Card, Menu } from 'antd';
import { Bot, Database, Info, Palette, SlidersHorizontal } from 'lucide-react';
import { systemApi } from '../../api/system';
import { AboutTab } from './AboutTab';
import { AppearanceTab } from './AppearanceTab';
import { DataTab } from './DataTab';
import { GeneralTab } from './GeneralTab';
import { ModelTab } from './models/ModelTab';
import { useDataState } from './useDataState';
import './settings.css';

type TabKey = 'general' | 'appearance' | 'llm' | 'data' | 'about';

const TABS: { key: TabKey; label: string; icon: ReactNode }[] = [
  { key: 'general', label: '通用', icon: <SlidersHorizontal size={16} /> },
  { key: 'appearance', label: '外观', icon: <Palette size={16} /> },
  { key: 'llm', label: '模型配置', icon: <Bot size={16} /> },
  { key: 'data', label: '数据与同步', icon: <Database size={16} /> },
  { key: 'about', label: '关于', icon: <Info size={16} /> },
];

/** The program's settings on five tabs; no role rule applies here. */
export default function SettingsPage() {
  const [tab, setTab] = useState<TabKey>('general');
  const [version, setVersion] = useState('0.1.0');
  const data = useDataState();

  useEffect(() => {
    systemApi.getSystemInfo().then(
      (info) => setVersion(info.appVersion),
      () => undefined,
    );
  }, []);

  return (
    <div className="vl-settings">
      <h2 className="vl-settings-title">设置</h2>
      <div className="vl-settings-columns">
        <Card size="small" className="vl-settings-nav" styles={{ body: { padding: 4 } }}>
          <Menu
            mode="vertical"
            selectedKeys={[tab]}
            items={TABS}
            onClick={({ key }) => setTab(key as TabKey)}
          />
        </Card>
        <div className="vl-settings-content">
          {tab === 'general' && <GeneralTab />}
          {tab === 'appearance' && <AppearanceTab />}
          {tab === 'llm' && <ModelTab />}
          {tab === 'data' && <DataTab data={data} />}
          {tab === 'about' && <AboutTab version={version} />}
        </div>
      </div>
    </div>
  );
}
