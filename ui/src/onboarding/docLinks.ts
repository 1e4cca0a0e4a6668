// The selling-partner API documentation pages the wizard points to.
const SP_API_DOCS = 'https://developer-docs.amazon.com';

export const DOC_LINKS = {
  register: `${SP_API_DOCS}/sp-api/docs/registering-your-application`,
  createApp: `${SP_API_DOCS}/sp-api/docs/creating-and-configuring-iam-policies-and-entities`,
  selfAuth: `${SP_API_DOCS}/sp-api/docs/self-authorization`,
} as const;

export type DocLinkKey = keyof typeof DOC_LINKS;

// The published forms of the credentials, shown as hints.
export const CREDENTIAL_FORMS = {
  clientId: 'amzn1.application-oa2-client.…',
  clientSecret: 'amzn1.oa2-cs.v1.…',
  refreshToken: 'Atzr|…',
} as const;
