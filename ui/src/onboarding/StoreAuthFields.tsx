// The fields of a seller authorisation, shared by the stores page's
// 添加店铺授权 dialog and the connection wizard's last step: store name,
// marketplace (choosing one fills region and currency) and the three LWA
// credentials, which are never offered to the browser's autofill.
import type { ReactNode, Ref } from 'react';
import { Col, Form, Input, Row, Select, type FormInstance, type InputRef } from 'antd';
import type { Marketplace } from '../api/types';
import { CREDENTIAL_FORMS } from './docLinks';

/** "US · Amazon.com（NA/USD）" */
export function marketplaceLabel(m: Marketplace): string {
  return `${m.countryCode} · ${m.name}（${m.region}/${m.currency}）`;
}

/** The required-field messages of the credentials; each form words them its own way. */
export interface CredentialMessages {
  clientId: string;
  clientSecret: string;
  refreshToken: string;
}

interface Props {
  form: FormInstance;
  marketplaces: Marketplace[];
  messages: CredentialMessages;
  nameRef?: Ref<InputRef>;
  /** Fields between the currency and the credentials. */
  middle?: ReactNode;
}

export function StoreAuthFields({ form, marketplaces, messages, nameRef, middle }: Props) {
  const onMarketplace = (id: string) => {
    const m = marketplaces.find((x) => x.marketplaceId === id);
    if (m) form.setFieldsValue({ region: m.region, currency: m.currency });
  };
  return (
    <>
      <Form.Item name="displayName" label="店铺名" rules={[{ required: true, message: '请输入店铺名' }]}>
        <Input ref={nameRef} placeholder="如：美国主店" />
      </Form.Item>
      <Form.Item name="marketplaceId" label="站点 / 市场" rules={[{ required: true, message: '请选择站点' }]}>
        <Select
          showSearch={{ optionFilterProp: 'label' }}
          placeholder="选择亚马逊站点"
          onChange={onMarketplace}
          options={marketplaces.map((m) => ({ value: m.marketplaceId, label: marketplaceLabel(m) }))}
        />
      </Form.Item>
      <Row gutter={12}>
        <Col span={12}>
          <Form.Item name="region" label="区域" rules={[{ required: true }]}>
            <Input placeholder="NA / EU / FE" />
          </Form.Item>
        </Col>
        <Col span={12}>
          <Form.Item name="currency" label="记账币种" rules={[{ required: true }]}>
            <Input placeholder="USD / EUR / JPY" />
          </Form.Item>
        </Col>
      </Row>
      {middle}
      <Form.Item name="lwaClientId" label="LWA Client ID" rules={[{ required: true, message: messages.clientId }]}>
        <Input autoComplete="off" placeholder={CREDENTIAL_FORMS.clientId} />
      </Form.Item>
      <Form.Item name="lwaClientSecret" label="LWA Client Secret" rules={[{ required: true, message: messages.clientSecret }]}>
        <Input.Password autoComplete="off" placeholder={CREDENTIAL_FORMS.clientSecret} />
      </Form.Item>
      <Form.Item name="refreshToken" label="Refresh Token" rules={[{ required: true, message: messages.refreshToken }]}>
        <Input.Password autoComplete="off" placeholder={CREDENTIAL_FORMS.refreshToken} />
      </Form.Item>
    </>
  );
}
