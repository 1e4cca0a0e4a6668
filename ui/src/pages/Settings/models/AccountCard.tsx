import { Button, Card, List, Switch, Tag, Tooltip } from 'antd';
import { Pencil, Plus, Star, Trash2, Zap } from 'lucide-react';
import type { AiModel, ProviderAccount } from '../../../api/types';
import { ANTHROPIC_DEFAULT_URL, kindLabel, protocolTag } from './presets';

interface Props {
  account: ProviderAccount;
  models: AiModel[];
  testingModel?: string;
  onAddModel: () => void;
  onEdit: () => void;
  onDelete: () => void;
  onTestModel: (m: AiModel) => void;
  onMakeDefault: (m: AiModel) => void;
  onToggleEnabled: (m: AiModel) => void;
  onDeleteModel: (m: AiModel) => void;
}

function ModelRow({ model, testing, ...act }: { model: AiModel; testing: boolean } & Pick<Props, 'onTestModel' | 'onMakeDefault' | 'onToggleEnabled' | 'onDeleteModel'>) {
  return (
    <List.Item
      className="vl-model-row"
      actions={[
        <Tooltip key="test" title="测试连通性">
          <Button type="text" size="small" aria-label="测试连通性" loading={testing} icon={<Zap size={14} />} onClick={() => act.onTestModel(model)} />
        </Tooltip>,
        <Tooltip key="default" title={model.isDefault ? '已是该类型默认' : '设为该类型默认'}>
          <Button
            type="text"
            size="small"
            aria-label={model.isDefault ? '已是该类型默认' : '设为该类型默认'}
            disabled={model.isDefault}
            icon={model.isDefault ? <Star size={14} fill="var(--accent)" color="var(--accent)" /> : <Star size={14} />}
            onClick={() => act.onMakeDefault(model)}
          />
        </Tooltip>,
        <Tooltip key="enabled" title={model.enabled ? '已启用' : '已停用'}>
          <Switch size="small" checked={model.enabled} onChange={() => act.onToggleEnabled(model)} />
        </Tooltip>,
        <Button key="delete" type="text" size="small" danger aria-label="删除模型" icon={<Trash2 size={14} />} onClick={() => act.onDeleteModel(model)} />,
      ]}
    >
      <div className="vl-model-main">
        <Tag className="vl-model-kind">{kindLabel(model.kind)}</Tag>
        <span className="vl-model-id" title={model.model}>
          {model.model}
        </span>
        {model.displayName && (
          <span className="vl-model-display" title={model.displayName}>
            {model.displayName}
          </span>
        )}
        {model.isDefault && <Tag color="gold">默认</Tag>}
      </div>
    </List.Item>
  );
}

/** One provider account with its models. */
export function AccountCard({ account, models, testingModel, onAddModel, onEdit, onDelete, ...rowActs }: Props) {
  return (
    <Card
      size="small"
      className="vl-account-card"
      title={
        <span className="vl-account-title">
          <span className="vl-account-name" title={account.name}>
            {account.name}
          </span>
          <Tag>{protocolTag(account.protocol)}</Tag>
          {account.hasKey ? <Tag color="success">已配 Key</Tag> : <Tag>未配 Key</Tag>}
        </span>
      }
      extra={
        <span className="vl-account-extra">
          <Button type="text" size="small" icon={<Plus size={14} />} onClick={onAddModel}>
            模型
          </Button>
          <Tooltip title="编辑账号">
            <Button type="text" size="small" aria-label="编辑账号" icon={<Pencil size={14} />} onClick={onEdit} />
          </Tooltip>
          <Tooltip title="删除账号">
            <Button type="text" size="small" danger aria-label="删除账号" icon={<Trash2 size={14} />} onClick={onDelete} />
          </Tooltip>
        </span>
      }
    >
      <div className="vl-account-endpoint">{account.endpoint || `Anthropic 官方端点 ${ANTHROPIC_DEFAULT_URL}`}</div>
      <List
        size="small"
        dataSource={models}
        rowKey="id"
        locale={{ emptyText: '该服务商下还没有模型，点右上「模型」添加' }}
        renderItem={(m) => <ModelRow model={m} testing={testingModel === m.id} {...rowActs} />}
      />
    </Card>
  );
}
