// The MCP page's pure rules: store-scope parsing, token rows, the client
// configuration snippet.
import type { Capability, McpToken } from './api';

/**
 * The store scope as sent: blanks only mean "no scope" (every store);
 * otherwise the comma-separated ids, trimmed, without empty pieces, which
 * may leave an empty list.
 */
export function parseStoreScope(text: string | undefined): string[] | undefined {
  const trimmed = (text ?? '').trim();
  if (trimmed === '') return undefined;
  return trimmed
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

/** "list_stores, profit_query · 2 店铺" or "… · 全部店铺". */
export function tokenSubtitle(token: Pick<McpToken, 'capabilities' | 'storeScope'>): string {
  const scope = token.storeScope && token.storeScope.length > 0 ? ` · ${token.storeScope.length} 店铺` : ' · 全部店铺';
  return `${token.capabilities.join(', ')}${scope}`;
}

export const activeTokenCount = (tokens: readonly McpToken[]) => tokens.filter((t) => !t.revoked).length;

export const capabilityKind = (c: Pick<Capability, 'write'>) => (c.write ? '写·审批' : '只读');

/** "list_stores（只读）". */
export const capabilityOptionLabel = (c: Pick<Capability, 'key' | 'write'>) => `${c.key}（${capabilityKind(c)}）`;

/** The capability switches start on, except the one that changes advertising. */
export const capabilityInitiallyOn = (key: string) => key !== 'ppc_apply_optimization';

export const BRIDGE_NAME = 'velstrand-mcp';

/**
 * The bridge beside the running program; without the program's folder, the
 * bare name, which the installed program's bin folder on PATH resolves.
 */
export function bridgeCommand(programFolder: string | undefined): string {
  if (!programFolder) return BRIDGE_NAME;
  return `${programFolder.replace(/\/+$/, '')}/${BRIDGE_NAME}`;
}

// The bridge's own variables; the user fills in the port of the local
// endpoint and the token issued on this page.
export const BRIDGE_ENV: readonly (readonly [string, string])[] = [
  ['VELSTRAND_MCP_PORT', '<本地 MCP 端点端口>'],
  ['VELSTRAND_MCP_TOKEN', '<签发的 scoped token>'],
];

/** The stdio configuration MCP clients take; every text goes through JSON escaping. */
export function configSnippet(command: string): string {
  const q = (text: string) => JSON.stringify(text);
  const env = BRIDGE_ENV.map(([k, v]) => `${q(k)}: ${q(v)}`).join(', ');
  return [
    '{',
    '  "mcpServers": {',
    '    "velstrand": {',
    `      "command": ${q(command)},`,
    `      "env": { ${env} }`,
    '    }',
    '  }',
    '}',
  ].join('\n');
}
