// The listing factory's tables and the inputs it builds from what was typed.
import type { ComplianceInput, ComplianceResult, ListingDraft, ListingDraftInput } from './api';

export const LOCALES = [
  { value: 'en-US', label: '美国 US（英语）', site: '美国站' },
  { value: 'de-DE', label: '德国 DE（德语）', site: '德国站' },
  { value: 'ja-JP', label: '日本 JP（日语）', site: '日本站' },
  { value: 'en-GB', label: '英国 UK（英语）', site: '英国站' },
  { value: 'fr-FR', label: '法国 FR（法语）', site: '法国站' },
] as const;

export const DEFAULT_LOCALE = 'en-US';
export const TITLE_LIMIT = 200;

export function localeSite(locale: string): string | undefined {
  return LOCALES.find((l) => l.value === locale)?.site;
}

const STATUSES: Record<string, { label: string; color: string }> = {
  draft: { label: '草稿', color: 'default' },
  generated: { label: '待确认', color: 'blue' },
  confirmed: { label: '已确认', color: 'cyan' },
  applied: { label: '已应用', color: 'success' },
};

/** Tag of a draft status; a status outside the four shows as it is. */
export function draftStatusTag(status: string): { label: string; color: string } {
  return Object.hasOwn(STATUSES, status) ? STATUSES[status] : { label: status, color: 'default' };
}

/** Split at line feeds, trim each line, drop the empty ones. */
export function splitLines(text: string): string[] {
  return text
    .split('\n')
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

/** Split at commas, trim each part, drop the empty ones. */
export function splitCommaList(text: string): string[] {
  return text
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

/** What the editing area holds. */
export interface ListingForm {
  productName: string;
  locale: string;
  competitorAsins: string;
  sellingPoints: string;
  targetKeywords: string;
  title: string;
  bullets: string;
  searchTerms: string;
}

export const EMPTY_FORM: ListingForm = {
  productName: '',
  locale: DEFAULT_LOCALE,
  competitorAsins: '',
  sellingPoints: '',
  targetKeywords: '',
  title: '',
  bullets: '',
  searchTerms: '',
};

/** The draft input of a save or a generation: optional texts are trimmed and left out when empty. */
export function buildDraftInput(form: ListingForm, storeId: string, draftId?: string): ListingDraftInput {
  const input: ListingDraftInput = {
    ...(draftId ? { id: draftId } : {}),
    storeId,
    productName: form.productName.trim(),
    targetLocale: form.locale,
  };
  const optional: [keyof ListingDraftInput, string][] = [
    ['competitorAsins', form.competitorAsins],
    ['sellingPoints', form.sellingPoints],
    ['targetKeywords', form.targetKeywords],
    ['genTitle', form.title],
    ['genBullets', form.bullets],
    ['genSearchTerms', form.searchTerms],
  ];
  for (const [key, text] of optional) {
    const trimmed = text.trim();
    if (trimmed !== '') (input as unknown as Record<string, string>)[key] = trimmed;
  }
  return input;
}

/** The compliance input: title and search terms as typed, bullets and keywords as lists. */
export function buildComplianceInput(form: ListingForm): ComplianceInput {
  return {
    title: form.title,
    bullets: splitLines(form.bullets),
    ...(form.searchTerms !== '' ? { searchTerms: form.searchTerms } : {}),
    targetKeywords: splitCommaList(form.targetKeywords),
    targetLocale: form.locale,
  };
}

/** The title counter counts UTF-16 units of the trimmed title. */
export function titleCount(title: string): { text: string; within: boolean } {
  const n = title.trim().length;
  const within = n <= TITLE_LIMIT;
  return { text: `${n} / ${TITLE_LIMIT} 字符 ${within ? '✓' : '✗'}`, within };
}

/** A draft's stored compliance result; text that is not a result counts as none. */
export function parseCompliance(json: string | null): ComplianceResult | undefined {
  if (!json) return undefined;
  try {
    const value = JSON.parse(json) as ComplianceResult;
    return value && Array.isArray(value.checks) ? value : undefined;
  } catch {
    return undefined;
  }
}

/** The editing area filled from a draft; null members become empty texts. */
export function formFromDraft(draft: ListingDraft): ListingForm {
  return {
    productName: draft.productName,
    locale: draft.targetLocale,
    competitorAsins: draft.competitorAsins ?? '',
    sellingPoints: draft.sellingPoints ?? '',
    targetKeywords: draft.targetKeywords ?? '',
    title: draft.genTitle ?? '',
    bullets: draft.genBullets ?? '',
    searchTerms: draft.genSearchTerms ?? '',
  };
}

/** The draft's row menu, by key; the page adds labels and icons. */
export function draftMenuKeys(draft: Pick<ListingDraft, 'status' | 'genTitle'>): string[] {
  const keys = ['load'];
  if (draft.status === 'generated') keys.push('confirm');
  if (draft.status === 'confirmed') keys.push('apply');
  keys.push('divider', 'copyName');
  if (draft.genTitle) keys.push('copyTitle');
  return keys;
}
