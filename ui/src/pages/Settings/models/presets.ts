// Built-in provider presets, model kinds and the preset link of an account.

export type PresetGroup = 'intl' | 'cn' | 'aggregator' | 'custom';

export interface ProviderPreset {
  key: string;
  label: string;
  group: PresetGroup;
  protocol: 'anthropic' | 'openai';
  /** API host and base path; none for anthropic (the program's default) and custom. */
  baseUrl?: string;
  defaultModel: string;
  models: readonly string[];
  keyPage?: string;
}

/** The address the program uses for an "anthropic" account without an endpoint. */
export const ANTHROPIC_DEFAULT_URL = 'https://api.anthropic.com';
export const OPENAI_ENDPOINT_EXAMPLE = 'https://api.example.com/v1';

export const PRESETS: readonly ProviderPreset[] = [
  {
    key: 'anthropic',
    label: 'Anthropic Claude',
    group: 'intl',
    protocol: 'anthropic',
    defaultModel: 'claude-sonnet-4-6',
    models: ['claude-opus-4-8', 'claude-opus-4-7', 'claude-sonnet-4-6', 'claude-haiku-4-5-20251001'],
    keyPage: 'https://console.anthropic.com/settings/keys',
  },
  {
    key: 'openai',
    label: 'OpenAI',
    group: 'intl',
    protocol: 'openai',
    baseUrl: 'https://api.openai.com/v1',
    defaultModel: 'gpt-4o-mini',
    models: ['gpt-4o-mini', 'gpt-4o', 'gpt-4.1', 'gpt-4.1-mini', 'o4-mini', 'o3', 'gpt-5', 'gpt-5-mini'],
    keyPage: 'https://platform.openai.com/api-keys',
  },
  {
    key: 'gemini',
    label: 'Google Gemini',
    group: 'intl',
    protocol: 'openai',
    baseUrl: 'https://generativelanguage.googleapis.com/v1beta/openai',
    defaultModel: 'gemini-2.5-flash',
    models: ['gemini-2.5-flash', 'gemini-2.5-pro', 'gemini-2.0-flash', 'gemini-2.0-flash-lite'],
    keyPage: 'https://aistudio.google.com/app/apikey',
  },
  {
    key: 'xai',
    label: 'xAI Grok',
    group: 'intl',
    protocol: 'openai',
    baseUrl: 'https://api.x.ai/v1',
    defaultModel: 'grok-4',
    models: ['grok-4', 'grok-3', 'grok-3-mini', 'grok-2-vision-1212'],
    keyPage: 'https://console.x.ai/',
  },
  {
    key: 'groq',
    label: 'Groq（推理加速）',
    group: 'intl',
    protocol: 'openai',
    baseUrl: 'https://api.groq.com/openai/v1',
    defaultModel: 'llama-3.3-70b-versatile',
    models: ['llama-3.3-70b-versatile', 'llama-3.1-8b-instant', 'openai/gpt-oss-120b', 'moonshotai/kimi-k2-instruct'],
    keyPage: 'https://console.groq.com/keys',
  },
  {
    key: 'deepseek',
    label: 'DeepSeek 深度求索',
    group: 'cn',
    protocol: 'openai',
    baseUrl: 'https://api.deepseek.com/v1',
    defaultModel: 'deepseek-chat',
    models: ['deepseek-chat', 'deepseek-reasoner'],
    keyPage: 'https://platform.deepseek.com/api_keys',
  },
  {
    key: 'qwen',
    label: '阿里通义千问 Qwen',
    group: 'cn',
    protocol: 'openai',
    baseUrl: 'https://dashscope.aliyuncs.com/compatible-mode/v1',
    defaultModel: 'qwen-plus',
    models: ['qwen-max', 'qwen-plus', 'qwen-turbo', 'qwen-long', 'qwen2.5-72b-instruct', 'qwen-vl-max'],
    keyPage: 'https://bailian.console.aliyun.com/?apiKey=1',
  },
  {
    key: 'moonshot',
    label: '月之暗面 Kimi',
    group: 'cn',
    protocol: 'openai',
    baseUrl: 'https://api.moonshot.cn/v1',
    defaultModel: 'kimi-k2-0711-preview',
    models: ['kimi-k2-0711-preview', 'moonshot-v1-128k', 'moonshot-v1-32k', 'moonshot-v1-8k'],
    keyPage: 'https://platform.moonshot.cn/console/api-keys',
  },
  {
    key: 'zhipu',
    label: '智谱 GLM',
    group: 'cn',
    protocol: 'openai',
    baseUrl: 'https://open.bigmodel.cn/api/paas/v4',
    defaultModel: 'glm-4.6',
    models: ['glm-4.6', 'glm-4.5-air', 'glm-4-plus', 'glm-4-flash', 'glm-4-air', 'glm-4v-plus'],
    keyPage: 'https://open.bigmodel.cn/usercenter/apikeys',
  },
  {
    key: 'doubao',
    label: '火山方舟 豆包 Doubao',
    group: 'cn',
    protocol: 'openai',
    baseUrl: 'https://ark.cn-beijing.volces.com/api/v3',
    defaultModel: 'doubao-pro-32k',
    models: ['doubao-pro-32k', 'doubao-pro-128k', 'doubao-lite-32k', 'doubao-1.5-pro-32k'],
    keyPage: 'https://console.volcengine.com/ark/region:ark+cn-beijing/apiKey',
  },
  {
    key: 'ernie',
    label: '百度文心 ERNIE',
    group: 'cn',
    protocol: 'openai',
    baseUrl: 'https://qianfan.baidubce.com/v2',
    defaultModel: 'ernie-4.5-turbo-128k',
    models: ['ernie-4.5-turbo-128k', 'ernie-4.0-8k', 'ernie-4.0-turbo-8k', 'ernie-3.5-8k'],
    keyPage: 'https://console.bce.baidu.com/iam/#/iam/apikey/list',
  },
  {
    key: 'hunyuan',
    label: '腾讯混元 Hunyuan',
    group: 'cn',
    protocol: 'openai',
    baseUrl: 'https://api.hunyuan.cloud.tencent.com/v1',
    defaultModel: 'hunyuan-turbo',
    models: ['hunyuan-turbo', 'hunyuan-pro', 'hunyuan-standard', 'hunyuan-lite'],
    keyPage: 'https://console.cloud.tencent.com/hunyuan/api-key',
  },
  {
    key: 'minimax',
    label: 'MiniMax',
    group: 'cn',
    protocol: 'openai',
    baseUrl: 'https://api.minimax.chat/v1',
    defaultModel: 'MiniMax-Text-01',
    models: ['MiniMax-Text-01', 'abab6.5s-chat'],
    keyPage: 'https://platform.minimaxi.com/user-center/basic-information/interface-key',
  },
  {
    key: 'siliconflow',
    label: '硅基流动 SiliconFlow（聚合）',
    group: 'aggregator',
    protocol: 'openai',
    baseUrl: 'https://api.siliconflow.cn/v1',
    defaultModel: 'deepseek-ai/DeepSeek-V3',
    models: ['deepseek-ai/DeepSeek-V3', 'deepseek-ai/DeepSeek-R1', 'Qwen/Qwen2.5-72B-Instruct', 'Qwen/Qwen2.5-7B-Instruct', 'THUDM/glm-4-9b-chat'],
    keyPage: 'https://cloud.siliconflow.cn/account/ak',
  },
  {
    key: 'openrouter',
    label: 'OpenRouter（聚合）',
    group: 'aggregator',
    protocol: 'openai',
    baseUrl: 'https://openrouter.ai/api/v1',
    defaultModel: 'anthropic/claude-sonnet-4-6',
    models: ['anthropic/claude-sonnet-4-6', 'openai/gpt-4o', 'google/gemini-2.5-flash', 'deepseek/deepseek-chat', 'meta-llama/llama-3.3-70b-instruct'],
    keyPage: 'https://openrouter.ai/keys',
  },
  {
    key: 'custom',
    label: '自定义端点（OpenAI 兼容）',
    group: 'custom',
    protocol: 'openai',
    defaultModel: '',
    models: [],
  },
];

export const PRESET_GROUPS: readonly { key: PresetGroup; label: string }[] = [
  { key: 'intl', label: '国际大模型' },
  { key: 'cn', label: '国内大模型' },
  { key: 'aggregator', label: '聚合平台（一 Key 多模型）' },
  { key: 'custom', label: '自定义' },
];

/** Options of the preset select: one group per preset group, presets in table order. */
export const PRESET_OPTIONS = PRESET_GROUPS.map((g) => ({
  label: g.label,
  title: g.label,
  options: PRESETS.filter((p) => p.group === g.key).map((p) => ({ value: p.key, label: p.label })),
}));

export function findPreset(key: string | undefined | null): ProviderPreset | undefined {
  return PRESETS.find((p) => p.key === key);
}

/** The preset linked in an account's `extra` ({"presetKey": …}), if any. */
export function presetOfExtra(extra: string | null | undefined): ProviderPreset | undefined {
  if (!extra) return undefined;
  try {
    const parsed: unknown = JSON.parse(extra);
    if (typeof parsed !== 'object' || parsed === null) return undefined;
    const key = (parsed as Record<string, unknown>).presetKey;
    return typeof key === 'string' ? findPreset(key) : undefined;
  } catch {
    return undefined;
  }
}

export const MODEL_KINDS: readonly { value: string; label: string }[] = [
  { value: 'chat', label: '对话 Chat' },
  { value: 'reasoning', label: '推理 Reasoning' },
  { value: 'image', label: '图像 Image' },
  { value: 'video', label: '视频 Video' },
  { value: 'music', label: '音乐 Music' },
  { value: 'tts', label: '语音 TTS' },
];

/** The kind's label, or the raw kind for one the panel does not offer. */
export function kindLabel(kind: string): string {
  return MODEL_KINDS.find((k) => k.value === kind)?.label ?? kind;
}

export const protocolTag = (protocol: string) => (protocol === 'anthropic' ? 'Anthropic' : 'OpenAI 兼容');

/** The usual key prefix of the protocol's own provider, as the key placeholder. */
export const keyPlaceholder = (protocol: string) => (protocol === 'anthropic' ? 'sk-ant-...' : 'sk-...');

export function endpointPlaceholder(protocol: string): string {
  return protocol === 'anthropic' ? `留空走官方 ${ANTHROPIC_DEFAULT_URL}` : OPENAI_ENDPOINT_EXAMPLE;
}

/** Host name of a preset's base address. */
export function presetHost(preset: ProviderPreset): string | undefined {
  return preset.baseUrl ? new URL(preset.baseUrl).hostname : undefined;
}
