import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { InputRef } from 'antd';
import { Alert, Button, Form, Modal, Result, Steps } from 'antd';
import { ExternalLink, KeyRound, ShieldCheck } from 'lucide-react';
import { storeApi } from '../api/store';
import type { AddStoreAuthInput, Marketplace } from '../api/types';
import { notifyStoresChanged } from '../lib/events';
import { feedback, isFormValidationError, toastError } from '../lib/feedback';
import { openUrl } from '../lib/opener';
import { CREDENTIAL_FORMS, DOC_LINKS, type DocLinkKey } from './docLinks';
import { markOnboardingSeen } from './onboardingSeen';
import { StoreAuthFields } from './StoreAuthFields';

const STEP_TITLES = ['开始前', '创建应用', '获取授权', '填入保存'];
const LAST_STEP = STEP_TITLES.length - 1;

interface Props {
  open: boolean;
  onClose: () => void;
  onDone?: () => void;
}

/** The warning when a link cannot be opened; it carries the URL so it can be copied. */
export function openFailedText(url: string): string {
  return `无法打开链接，请手动复制到浏览器：${url}`;
}

function DocLink({ to, children }: { to: DocLinkKey; children: ReactNode }) {
  const url = DOC_LINKS[to];
  const open = () =>
    openUrl(url).catch(
      () =>
        void feedback.message.warning({
          content: <span className="selectable">{openFailedText(url)}</span>,
          duration: 10,
        }),
    );
  return (
    <a
      className="vl-doc-link"
      role="link"
      tabIndex={0}
      onClick={(e) => {
        e.preventDefault();
        void open();
      }}
      onKeyDown={(e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        void open();
      }}
    >
      {children} <ExternalLink size={12} />
    </a>
  );
}

const WIZARD_MESSAGES = { clientId: '请输入 client_id', clientSecret: '请输入 client_secret', refreshToken: '请输入 refresh token' };

function StepBefore() {
  return (
    <>
      <Alert
        type="info"
        showIcon
        title="接入前请确认"
        description={
          <ul className="vl-wizard-list">
            <li>
              拥有<b>「专业卖家（Professional）」</b>账号（个人卖家无法使用 SP-API）
            </li>
            <li>
              已在卖家中心<b>注册为开发者</b>（涉及买家隐私的受限角色需亚马逊审核）
            </li>
          </ul>
        }
      />
      <p className="vl-wizard-muted">
        以下步骤 1–3 在<b>亚马逊卖家中心 / 开发者后台</b>完成，Velstrand 只在最后一步
        安全保存你的凭据。全程不需要把账号密码告诉本软件。
      </p>
      <DocLink to="register">亚马逊官方：注册开发者与应用指南</DocLink>
    </>
  );
}

function StepCreateApp() {
  return (
    <>
      <p>
        在卖家中心 <code>Apps &amp; Services → Develop Apps</code> 页面点<b>「Add new app client」</b>创建 SP-API
        应用，创建后即可拿到一对<b> LWA 凭据</b>：
      </p>
      <ul className="vl-wizard-list">
        <li>
          <code>LWA client_id</code>（应用标识，形如 <code>{CREDENTIAL_FORMS.clientId}</code>）
        </li>
        <li>
          <code>LWA client_secret</code>（应用密钥，形如 <code>{CREDENTIAL_FORMS.clientSecret}</code>）
        </li>
      </ul>
      <p className="vl-wizard-muted">
        请把这两个值先复制保留，第 4 步会用到。选择角色（Roles）时，涉及买家 PII 的受限角色需额外申请审核。
      </p>
      <DocLink to="createApp">亚马逊官方：创建与配置应用</DocLink>
    </>
  );
}

function StepAuthorize() {
  return (
    <>
      <p>
        对<b>自己的店铺</b>，在应用列表里点该应用的<b>「Authorize / 授权」</b>完成自授权，即可得到
        <b> refresh token</b>（形如 <code>{CREDENTIAL_FORMS.refreshToken}</code>）。
      </p>
      <Alert
        type="warning"
        showIcon
        title="refresh token 是长期凭据，等同店铺访问权"
        description="它只会在你本机被 AES-256 加密保存，不上传云端、不写入明文。请勿在聊天/邮件里外发。"
      />
      <p />
      <DocLink to="selfAuth">亚马逊官方：自授权获取 refresh token</DocLink>
    </>
  );
}

export function StoreConnectWizard({ open, onClose, onDone }: Props) {
  const [form] = Form.useForm<AddStoreAuthInput>();
  const [step, setStep] = useState(0);
  const [marketplaces, setMarketplaces] = useState<Marketplace[]>([]);
  const [saving, setSaving] = useState(false);
  const [done, setDone] = useState(false);
  const nameRef = useRef<InputRef>(null);

  useEffect(() => {
    if (!open) return;
    setStep(0);
    setDone(false);
    form.resetFields();
    storeApi.listMarketplaces().then(setMarketplaces, () => undefined);
  }, [open, form]);

  // The form's step starts at its first field.
  useEffect(() => {
    if (open && step === LAST_STEP) nameRef.current?.focus();
  }, [open, step]);

  const save = async () => {
    let values: AddStoreAuthInput;
    try {
      values = await form.validateFields();
    } catch (err) {
      if (!isFormValidationError(err)) toastError(err);
      return;
    }
    setSaving(true);
    try {
      const { displayName, marketplaceId, region, currency, lwaClientId, lwaClientSecret, refreshToken } = values;
      await storeApi.addAuthorization({
        displayName,
        marketplaceId,
        region,
        currency,
        lwaClientId,
        lwaClientSecret,
        refreshToken,
      });
      await markOnboardingSeen();
      notifyStoresChanged();
      setDone(true);
      onDone?.();
    } catch (err) {
      toastError(err);
    } finally {
      setSaving(false);
    }
  };

  const title = (
    <span>
      <KeyRound size={18} color="var(--accent)" style={{ verticalAlign: -3 }} /> 接入亚马逊店铺
    </span>
  );

  // The step buttons sit in the dialog's footer, so they stay in view while
  // the step's content scrolls.
  const nav = done ? null : (
    <div className="vl-wizard-nav">
      <Button disabled={step === 0} onClick={() => setStep((s) => s - 1)}>
        上一步
      </Button>
      {step < LAST_STEP ? (
        <Button autoFocus onClick={() => setStep((s) => s + 1)}>
          下一步
        </Button>
      ) : (
        <Button type="primary" loading={saving} onClick={save}>
          保存并接入
        </Button>
      )}
    </div>
  );

  return (
    <Modal
      open={open}
      width={640}
      title={title}
      footer={nav}
      className="vl-wizard"
      mask={{ closable: false }}
      destroyOnHidden
      onCancel={onClose}
    >
      {done ? (
        <Result
          status="success"
          title="店铺已接入！"
          subTitle="凭据已本地加密保存。数据同步接入后，各页面会自动填充该店铺的真实数据。"
          extra={
            <Button type="primary" autoFocus onClick={onClose}>
              开始使用
            </Button>
          }
        />
      ) : (
        <>
          <Steps size="small" current={step} items={STEP_TITLES.map((t) => ({ title: t }))} />
          <div className="vl-wizard-body">
            {step === 0 && <StepBefore />}
            {step === 1 && <StepCreateApp />}
            {step === 2 && <StepAuthorize />}
            <div style={{ display: step === LAST_STEP ? 'block' : 'none' }}>
              <div className="vl-wizard-note">
                <ShieldCheck size={14} color="var(--success)" />
                <span>client_secret 与 refresh token 经本地 AES-256 加密存储，不上云、不写明文。</span>
              </div>
              <Form form={form} layout="vertical" requiredMark>
                <StoreAuthFields form={form} marketplaces={marketplaces} messages={WIZARD_MESSAGES} nameRef={nameRef} />
              </Form>
            </div>
          </div>
        </>
      )}
    </Modal>
  );
}
