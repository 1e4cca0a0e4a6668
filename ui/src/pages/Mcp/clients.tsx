import type { ReactNode } from 'react';
import { Bot, Braces, CodeXml, MousePointer2, SquareTerminal, Zap } from 'lucide-react';

export interface McpClient {
  name: string;
  /** 6-digit hex colour. */
  color: string;
  configPath: string;
  /** Several instances, each discovered and given a token of its own. */
  multiInstance: boolean;
  icon: (color: string) => ReactNode;
}

const glyph = (Icon: typeof Bot) => (color: string) => <Icon size={16} color={color} />;

export const MCP_CLIENTS: readonly McpClient[] = [
  { name: 'Claude Code', color: '#D97706', configPath: '~/.claude.json', multiInstance: true, icon: glyph(SquareTerminal) },
  { name: 'Codex', color: '#10B981', configPath: '~/.codex/config.toml', multiInstance: false, icon: glyph(CodeXml) },
  { name: 'Cursor', color: '#3B82F6', configPath: '~/.cursor/mcp.json', multiInstance: false, icon: glyph(MousePointer2) },
  { name: 'Cline', color: '#06B6D4', configPath: '~/.cline/mcp.json', multiInstance: false, icon: glyph(Bot) },
  { name: 'Zed Editor', color: '#8B5CF6', configPath: '~/.config/zed/settings.json', multiInstance: false, icon: glyph(Zap) },
  { name: 'OpenCode', color: '#F59E0B', configPath: '~/.config/opencode/opencode.json', multiInstance: false, icon: glyph(Braces) },
];
