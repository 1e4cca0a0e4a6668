import { Button, Card, Input, Select } from 'antd';
import { Package, Sparkles } from 'lucide-react';
import type { Store } from '../../api/types';
import { storeLabel } from '../../lib/format';
import { Field } from './Field';
import { LOCALES, type ListingForm } from './listing';

interface Props {
  form: ListingForm;
  onChange: (patch: Partial<ListingForm>) => void;
  stores: Store[];
  storeId: string;
  onStoreChange: (id: string) => void;
  generating: boolean;
  onGenerate: () => void;
  onClear: () => void;
}

export function ProductInputCard({ form, onChange, stores, storeId, onStoreChange, generating, onGenerate, onClear }: Props) {
  return (
    <Card
      className="vl-listing-card vl-listing-input"
      size="small"
      title={
        <span>
          <Package size={14} color="var(--accent)" className="vl-listing-title-icon" /> 产品输入
        </span>
      }
    >
      <Field label="产品名称">
        <Input
          value={form.productName}
          placeholder="不锈钢真空保温水杯 600ml"
          onChange={(e) => onChange({ productName: e.target.value })}
        />
      </Field>
      <div className="vl-listing-pair">
        <Field label="目标站点">
          <Select
            className="vl-listing-locale"
            value={form.locale}
            onChange={(locale) => onChange({ locale })}
            options={LOCALES.map((l) => ({ value: l.value, label: l.label }))}
          />
        </Field>
        <Field label="应用到店铺">
          <Select
            className="vl-listing-store"
            value={storeId || undefined}
            placeholder="选择店铺"
            onChange={onStoreChange}
            options={stores.map((s) => ({ value: s.id, label: storeLabel(s) }))}
            popupMatchSelectWidth={false}
          />
        </Field>
      </div>
      <Field label="竞品参考 ASIN（可选，逗号分隔）">
        <Input
          value={form.competitorAsins}
          placeholder="B08X9K2L, B07QM2RT"
          onChange={(e) => onChange({ competitorAsins: e.target.value })}
        />
      </Field>
      <Field label="核心卖点（每行一条）">
        <Input.TextArea
          rows={3}
          value={form.sellingPoints}
          placeholder={'12 小时保温 / 24 小时保冷\n食品级 304 不锈钢，无异味\n防漏防滑底'}
          onChange={(e) => onChange({ sellingPoints: e.target.value })}
        />
      </Field>
      <Field label="必埋核心关键词（逗号分隔）">
        <Input
          value={form.targetKeywords}
          placeholder="water bottle, insulated, stainless steel, leak proof"
          onChange={(e) => onChange({ targetKeywords: e.target.value })}
        />
      </Field>
      <div className="vl-listing-actions">
        <Button
          type="primary"
          className="vl-listing-generate"
          icon={<Sparkles size={14} />}
          loading={generating}
          onClick={onGenerate}
        >
          生成优化 Listing
        </Button>
        <Button className="vl-listing-clear" onClick={onClear}>
          清空
        </Button>
      </div>
    </Card>
  );
}
