import { App, Card, Select } from 'antd';
import { errorMessage } from '../../lib/command';
import type { Role } from '../../lib/roles';
import { roleStore } from '../../stores/role';
import { settingsStore } from '../../stores/settings';
import { ROLE_OPTIONS } from './roles';
import { SettingRow } from './SettingRow';

const LANGUAGES = [
  { value: 'zh-CN', label: '简体中文' },
  { value: 'en-US', label: 'English' },
];

const CLOSE_BEHAVIOURS = [
  { value: 'minimize', label: '最小化到托盘' },
  { value: 'exit', label: '直接退出' },
];

export function GeneralTab() {
  const { message } = App.useApp();
  const language = settingsStore((s) => s.language);
  const closeBehavior = settingsStore((s) => s.closeBehavior);
  const role = roleStore((s) => s.role);

  // The store takes the new role only once the program stored it, so the
  // select keeps the previous one on failure.
  const changeRole = (next: Role) => {
    roleStore
      .getState()
      .setRole(next)
      .catch((err) => void message.error(errorMessage(err)));
  };

  return (
    <Card size="small" title="通用">
      <SettingRow title="界面语言" description="中文 / English">
        <Select
          className="vl-select-language"
          style={{ minWidth: 140 }}
          value={language}
          options={LANGUAGES}
          onChange={(v) => settingsStore.getState().setLanguage(v)}
        />
      </SettingRow>
      <SettingRow title="关闭窗口行为" description="监控雷达需后台常驻才能持续告警">
        <Select
          className="vl-select-close"
          style={{ minWidth: 160 }}
          value={closeBehavior}
          options={CLOSE_BEHAVIOURS}
          onChange={(v) => settingsStore.getState().setCloseBehavior(v)}
        />
      </SettingRow>
      <SettingRow title="当前角色" description="锁定敏感能力：利润 / token / MCP 写 / 导出">
        <Select className="vl-select-role" style={{ minWidth: 140 }} value={role} options={ROLE_OPTIONS} onChange={changeRole} />
      </SettingRow>
    </Card>
  );
}
