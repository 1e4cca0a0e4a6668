import type { ReactNode } from 'react';
import { Button, Card, Input } from 'antd';
import { AlertCircle, CircleCheck, CircleX, FileCheck, Save } from 'lucide-react';
import type { ComplianceCheck, ComplianceResult } from './api';
import { Field } from './Field';
import { localeSite, titleCount, type ListingForm } from './listing';

const LEVELS: Record<string, { icon: ReactNode; color: string }> = {
  pass: { icon: <CircleCheck size={14} />, color: 'var(--success)' },
  warn: { icon: <AlertCircle size={14} />, color: 'var(--warning)' },
  fail: { icon: <CircleX size={14} />, color: 'var(--danger)' },
};

function ComplianceLine({ check }: { check: ComplianceCheck }) {
  const look = Object.hasOwn(LEVELS, check.level) ? LEVELS[check.level] : LEVELS.warn;
  return (
    <div className="vl-listing-check" data-level={check.level} style={{ color: look.color }}>
      {look.icon}
      <span className="selectable">{check.detail}</span>
    </div>
  );
}

interface Props {
  form: ListingForm;
  onChange: (patch: Partial<ListingForm>) => void;
  compliance?: ComplianceResult;
  checking: boolean;
  onCheck: () => void;
  saving: boolean;
  onSave: () => void;
}

export function ResultCard({ form, onChange, compliance, checking, onCheck, saving, onSave }: Props) {
  const site = localeSite(form.locale);
  const counter = titleCount(form.title);
  return (
    <Card
      className="vl-listing-card vl-listing-result"
      size="small"
      title={
        <span>
          <FileCheck size={14} color="var(--success)" className="vl-listing-title-icon" /> 生成结果
          {site && <span className="vl-listing-muted vl-listing-site"> · {site}</span>}
        </span>
      }
      extra={
        <Button size="small" className="vl-listing-check-button" loading={checking} onClick={onCheck}>
          合规校验
        </Button>
      }
    >
      <Field
        label={
          <div className="vl-listing-label-row">
            <span>标题 Title</span>
            <span
              className="vl-listing-counter"
              style={{ color: counter.within ? 'var(--success)' : 'var(--danger)' }}
            >
              {counter.text}
            </span>
          </div>
        }
      >
        <Input.TextArea
          rows={2}
          value={form.title}
          placeholder="AI 生成或手动填写标题"
          onChange={(e) => onChange({ title: e.target.value })}
        />
      </Field>
      <Field label="五点描述 Bullet Points（每行一条）">
        <Input.TextArea
          rows={4}
          value={form.bullets}
          placeholder={'12H HOT & 24H COLD — Double-wall vacuum insulation...\nFOOD-GRADE 304 STEEL — ...'}
          onChange={(e) => onChange({ bullets: e.target.value })}
        />
      </Field>
      <div className="vl-listing-pair">
        <Field label="后台 Search Terms">
          <Input.TextArea
            rows={3}
            value={form.searchTerms}
            placeholder="thermos flask, metal water bottle, cold cup"
            onChange={(e) => onChange({ searchTerms: e.target.value })}
          />
        </Field>
        <Field label="合规校验">
          <div className="vl-listing-compliance">
            {compliance ? (
              compliance.checks.map((c, i) => <ComplianceLine key={i} check={c} />)
            ) : (
              <span className="vl-listing-hint">点「合规校验」检测违禁词 / 字符数 / 关键词覆盖</span>
            )}
          </div>
        </Field>
      </div>
      <Button
        type="primary"
        block
        className="vl-listing-save"
        icon={<Save size={14} />}
        loading={saving}
        onClick={onSave}
      >
        保存草稿
      </Button>
      <div className="vl-listing-note">
        <AlertCircle size={12} />
        <span>
          AI 一键生成需先在「设置 → 模型配置」添加对话模型并设为默认（本地直连、自带 Key）； 合规校验 + 存草稿始终可用
        </span>
      </div>
    </Card>
  );
}
