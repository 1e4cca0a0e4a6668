import { useEffect, useState, type MouseEvent, type ReactNode } from 'react';
import { App, Card, Descriptions, Spin, Typography } from 'antd';
import { ExternalLink } from 'lucide-react';
import { systemApi } from '../../api/system';
import type { SystemInfo } from '../../api/types';
import { errorMessage } from '../../lib/command';
import { openUrl } from '../../lib/opener';
import { PROJECT_AUTHOR, PROJECT_LINKS } from '../../lib/project';
import { TECH_STACK } from './techStack';
import './about.css';

const systemRows = (info: SystemInfo) => [
  { key: 'os', label: '操作系统', children: info.os },
  { key: 'arch', label: 'CPU 架构', children: info.arch },
  { key: 'version', label: '应用版本', children: `v${info.appVersion}` },
  { key: 'dataDir', label: '数据目录', children: info.dataDir },
];

// Both lists line their values up.
const LABEL = { label: { width: 120 } };

function ExtLink({ url, children }: { url: string; children: ReactNode }) {
  const { message } = App.useApp();
  const open = (e: MouseEvent) => {
    e.preventDefault();
    openUrl(url).catch(() => void message.warning('无法打开链接，请手动复制到浏览器'));
  };
  return (
    <a href={url} onClick={open} className="vl-about-link">
      {children} <ExternalLink size={12} />
    </a>
  );
}

/** The running program's system information, what it is built with, and its author. */
export default function AboutPage() {
  const { message } = App.useApp();
  const [info, setInfo] = useState<SystemInfo>();
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let alive = true;
    systemApi
      .getSystemInfo()
      .then((result) => alive && setInfo(result))
      .catch((err) => alive && void message.error(errorMessage(err)))
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, [message]);

  let system: ReactNode;
  if (loading) {
    system = (
      <div className="vl-about-spin">
        <Spin />
      </div>
    );
  } else if (info) {
    system = <Descriptions column={1} bordered size="small" styles={LABEL} items={systemRows(info)} />;
  } else {
    system = <Typography.Text type="danger">无法获取系统信息</Typography.Text>;
  }

  return (
    <div className="vl-about">
      <Typography.Title level={3} className="vl-about-title">
        关于
      </Typography.Title>
      <Typography.Text type="secondary">系统信息和应用版本</Typography.Text>

      <Card title="系统信息" size="small" className="vl-about-system">
        {system}
      </Card>

      <Card title="技术栈" size="small" className="vl-about-tech">
        <Descriptions
          column={1}
          bordered
          size="small"
          styles={LABEL}
          items={TECH_STACK.map((t) => ({ key: t.label, label: t.label, children: t.value }))}
        />
      </Card>

      <div className="vl-about-cards">
        <Card title="作者 & 社区" size="small" className="vl-about-card">
          <div className="vl-about-author">
            <div className="vl-about-avatar">{PROJECT_AUTHOR.slice(0, 1)}</div>
            <div>
              <div className="vl-about-author-name">{PROJECT_AUTHOR}</div>
              <div className="vl-about-muted">Velstrand 岭帆 作者 · 亚马逊跨境多店运营驾驶舱</div>
            </div>
          </div>
          <div className="vl-about-links">
            <ExtLink url={PROJECT_LINKS.home}>项目主页</ExtLink>
            <ExtLink url={PROJECT_LINKS.site}>作者主页</ExtLink>
          </div>
        </Card>
        <Card title="其他作品" size="small" className="vl-about-card">
          <div className="vl-about-work">
            <div className="vl-about-author-name">velstrand-mcp</div>
            <div className="vl-about-muted">MCP stdio 桥接：让 AI 客户端凭 scoped token 接入 Velstrand，纯代理不碰凭据。</div>
          </div>
          <div className="vl-about-links">
            <ExtLink url={PROJECT_LINKS.site}>更多作品</ExtLink>
          </div>
        </Card>
      </div>
    </div>
  );
}
