import { invoke } from '../../lib/command';

/** One thing a token may grant. */
export interface Capability {
  key: string;
  title: string;
  description: string;
  write: boolean;
}

export interface McpToken {
  id: string;
  name: string;
  capabilities: string[];
  /** null: every store. */
  storeScope: string[] | null;
  revoked: boolean;
  createdAt: string;
  lastUsedAt: string | null;
}

/** The only answer that carries the plain token; the program keeps its digest. */
export interface IssuedToken {
  id: string;
  name: string;
  token: string;
}

export const mcpApi = {
  listCapabilities: () => invoke<Capability[]>('list_mcp_capabilities'),
  listTokens: () => invoke<McpToken[]>('list_mcp_tokens'),
  auditCount: () => invoke<number>('mcp_audit_count'),
  /** `storeScope` undefined leaves the member out: every store. */
  issueToken: (name: string, capabilities: string[], storeScope: string[] | undefined) =>
    invoke<IssuedToken>('issue_mcp_token', { name, capabilities, storeScope }),
  revokeToken: (id: string) => invoke<null>('revoke_mcp_token', { id }),
};
