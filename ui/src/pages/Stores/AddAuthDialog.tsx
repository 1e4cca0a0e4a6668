import type { ReactNode } from 'react';
import { Alert, Button, Form, Modal, Select, type FormInstance } from 'antd';
import { BookOpen, ExternalLink, ShieldCheck } from 'lucide-react';
import type { Marketplace, StoreGroup } from '../../api/types';
import { feedback } from '../../lib/feedback';
import { submitOnEnter } from '../../lib/keyboard';
import { openUrl } from '../../lib/opener';
import { DOC_LINKS } from '../../onboarding/docLinks';
import { StoreAuthFields } from '../../onboarding/StoreAuthFields';
import type { AuthValues } from './stores';

export const SELLER_CENTRAL_URL = 'https://sellercentral.amazon.com';

const DIALOG_MESSAGES = {
  clientId: '请输入 LWA client_id',
  clientSecret: '请输入 LWA client_secret',
  refreshToken: '请输入授权 refresh token',
};

function OutLink({ href, children }: { href: string; children: ReactNode }) {
  return (
    // The address makes the link a Tab stop that Enter follows; the system browser opens it, not the window.
    <a
      href={href}
      onClick={(e) => {
        e.preventDefault();
        openUrl(href).catch(() => void feedback.message.warning('无法打开链接，请手动复制到浏览器'));
      }}
    >
      {children}
      <ExternalLink size={12} />
    </a>
  );
}

interface Props {
  open: boolean;
  /** Owned by the page: typed values, credentials included, survive 取消 until the page is left. */
  form: FormInstance<AuthValues>;
  marketplaces: Marketplace[];
  groups: StoreGroup[];
  saving: boolean;
  onSave: (values: AuthValues) => void;
  onCancel: () => void;
  onOpenWizard: () => void;
}

export function AddAuthDialog({ open, form, marketplaces, groups, saving, onSave, onCancel, onOpenWizard }: Props) {
  const submit = () => {
    form.validateFields().then(onSave, () => undefined);
  };

  return (
    <Modal
      open={open}
      title="添加店铺授权"
      okText="授权并保存"
      cancelText="取消"
      width={560}
      confirmLoading={saving}
      mask={{ closable: false }}
      onOk={submit}
      onCancel={onCancel}
      destroyOnHidden
    >
      <Alert
        type="info"
        showIcon
        title="不清楚这些凭据从哪来？先到亚马逊卖家中心开发者后台申请"
        description={
          <div>
            <div style={{ color: 'var(--text-secondary)' }}>
              在卖家中心<code>Apps &amp; Services → Develop Apps</code> 创建 SP-API 应用，可得 <code>client_id</code> /
              <code>client_secret</code>；对自己店铺「自授权」可得<code>refresh token</code>。
            </div>
            <div className="vl-stores-links">
              <OutLink href={SELLER_CENTRAL_URL}>前往卖家中心</OutLink>
              <OutLink href={DOC_LINKS.register}>注册开发者与创建应用</OutLink>
              <OutLink href={DOC_LINKS.selfAuth}>自授权获取 refresh token</OutLink>
              <Button type="link" size="small" icon={<BookOpen size={14} />} onClick={onOpenWizard} style={{ padding: 0 }}>
                图文接入向导（4 步详解）
              </Button>
            </div>
          </div>
        }
      />
      <div className="vl-stores-auth-note">
        <ShieldCheck size={14} color="var(--success)" />
        <span>client_secret 与 refresh token 经本地 AES-256 加密存储，不上云、不写明文。</span>
      </div>
      <Form form={form} layout="vertical" onKeyDown={submitOnEnter(submit)}>
        <StoreAuthFields
          form={form}
          marketplaces={marketplaces}
          messages={DIALOG_MESSAGES}
          middle={
            <Form.Item name="groupId" label="分组">
              <Select allowClear placeholder="不分组" options={groups.map((g) => ({ value: g.id, label: g.name }))} />
            </Form.Item>
          }
        />
      </Form>
    </Modal>
  );
}
