import { describe, expect, it } from 'vitest';
import {
  activeTokenCount,
  bridgeCommand,
  capabilityInitiallyOn,
  capabilityOptionLabel,
  configSnippet,
  parseStoreScope,
  tokenSubtitle,
} from './logic';

describe('parseStoreScope', () => {
  it.each([
    ['empty', '', undefined],
    ['absent', undefined, undefined],
    ['blanks only', '   \t ', undefined],
    ['full-width blank only', '\u3000', undefined],
    ['commas and blanks', ', ,', []],
    ['one comma', ',', []],
    ['two ids with blanks and a trailing comma', ' s1 , s2 ,,', ['s1', 's2']],
    ['one id', 'store-1', ['store-1']],
    ['blanks inside an id are kept', 'a b, c', ['a b', 'c']],
  ])('%s', (_name, text, sent) => {
    expect(parseStoreScope(text)).toEqual(sent);
  });
});

describe('tokenSubtitle', () => {
  it.each([
    [['list_stores', 'profit_query'], null, 'list_stores, profit_query · 全部店铺'],
    [['list_stores'], [], 'list_stores · 全部店铺'],
    [['list_stores'], ['s1'], 'list_stores · 1 店铺'],
    [['a', 'b', 'c'], ['s1', 's2'], 'a, b, c · 2 店铺'],
    [[], null, ' · 全部店铺'],
  ])('%j with scope %j', (capabilities, storeScope, text) => {
    expect(tokenSubtitle({ capabilities, storeScope })).toBe(text);
  });
});

describe('capabilities', () => {
  it('labels an option by key and kind in full-width parentheses', () => {
    expect(capabilityOptionLabel({ key: 'list_stores', write: false })).toBe('list_stores（只读）');
    expect(capabilityOptionLabel({ key: 'listing_generate', write: true })).toBe('listing_generate（写·审批）');
  });

  it('starts every switch on except the one that changes advertising', () => {
    expect(capabilityInitiallyOn('listing_generate')).toBe(true);
    expect(capabilityInitiallyOn('ppc_apply_optimization')).toBe(false);
  });

  it('counts the tokens that are not revoked', () => {
    const t = (revoked: boolean) => ({ id: '', name: '', capabilities: [], storeScope: null, revoked, createdAt: '', lastUsedAt: null });
    expect(activeTokenCount([t(false), t(true), t(false)])).toBe(2);
    expect(activeTokenCount([])).toBe(0);
  });
});

describe('bridgeCommand', () => {
  it.each([
    ['/opt/velstrand/bin', '/opt/velstrand/bin/velstrand-mcp'],
    ['/usr/bin/', '/usr/bin/velstrand-mcp'],
    ['/', '/velstrand-mcp'],
    [undefined, 'velstrand-mcp'],
    ['', 'velstrand-mcp'],
  ])('in %j', (folder, command) => {
    expect(bridgeCommand(folder)).toBe(command);
  });
});

describe('configSnippet', () => {
  it('is indented by two blanks with the env object on one line', () => {
    expect(configSnippet('/usr/bin/velstrand-mcp')).toBe(
      [
        '{',
        '  "mcpServers": {',
        '    "velstrand": {',
        '      "command": "/usr/bin/velstrand-mcp",',
        '      "env": { "VELSTRAND_MCP_PORT": "<本地 MCP 端点端口>", "VELSTRAND_MCP_TOKEN": "<签发的 scoped token>" }',
        '    }',
        '  }',
        '}',
      ].join('\n'),
    );
  });

  it('escapes any character of the path and parses back to it', () => {
    const odd = '/home/a "q" \\ b/\u0001\t/velstrand-mcp';
    const text = configSnippet(odd);
    expect(text).toContain('"command": "/home/a \\"q\\" \\\\ b/\\u0001\\t/velstrand-mcp",');
    expect(JSON.parse(text)).toEqual({
      mcpServers: {
        velstrand: {
          command: odd,
          env: { VELSTRAND_MCP_PORT: '<本地 MCP 端点端口>', VELSTRAND_MCP_TOKEN: '<签发的 scoped token>' },
        },
      },
    });
  });
});
