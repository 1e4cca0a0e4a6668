import { describe, expect, it } from 'vitest';
import type { ListingDraft } from './api';
import {
  buildComplianceInput,
  buildDraftInput,
  draftMenuKeys,
  draftStatusTag,
  EMPTY_FORM,
  formFromDraft,
  localeSite,
  parseCompliance,
  splitCommaList,
  splitLines,
  titleCount,
  type ListingForm,
} from './listing';

const form = (over: Partial<ListingForm> = {}): ListingForm => ({ ...EMPTY_FORM, ...over });

describe('text splits', () => {
  it.each([
    ['', []],
    ['one', ['one']],
    ['  a  \n\n   \n b\n', ['a', 'b']],
    ['a\r\nb', ['a', 'b']],
  ])('lines of %j', (text, lines) => {
    expect(splitLines(text)).toEqual(lines);
  });

  it.each([
    ['a, ,b', ['a', 'b']],
    [' , ', []],
    ['water bottle, insulated ,', ['water bottle', 'insulated']],
  ])('comma list of %j', (text, parts) => {
    expect(splitCommaList(text)).toEqual(parts);
  });
});

describe('buildDraftInput', () => {
  it('sends only the product name, store and locale when nothing else was typed', () => {
    const input = buildDraftInput(form({ productName: '  保温杯 ', competitorAsins: '  ', title: '\n' }), 's1');
    expect(input).toEqual({ storeId: 's1', productName: '保温杯', targetLocale: 'en-US' });
    expect(Object.keys(input)).toEqual(['storeId', 'productName', 'targetLocale']);
  });

  it('trims every optional text and carries the current draft id first', () => {
    const input = buildDraftInput(
      form({
        productName: 'Cup',
        locale: 'de-DE',
        competitorAsins: ' B01, B02 ',
        sellingPoints: ' a\n b ',
        targetKeywords: ' x, y ',
        title: ' Title ',
        bullets: '\n one\n two \n',
        searchTerms: ' flask ',
      }),
      's1',
      'd1',
    );
    expect(Object.keys(input)[0]).toBe('id');
    expect(input).toEqual({
      id: 'd1',
      storeId: 's1',
      productName: 'Cup',
      targetLocale: 'de-DE',
      competitorAsins: 'B01, B02',
      sellingPoints: 'a\n b',
      targetKeywords: 'x, y',
      genTitle: 'Title',
      genBullets: 'one\n two',
      genSearchTerms: 'flask',
    });
    expect(input).not.toHaveProperty('genDescription');
  });
});

describe('buildComplianceInput', () => {
  it.each([
    [
      'bullets with blank lines and keywords with an empty entry',
      form({ title: ' T ', bullets: ' one \n\n  \ntwo', targetKeywords: 'a, ,b' }),
      { title: ' T ', bullets: ['one', 'two'], targetKeywords: ['a', 'b'], targetLocale: 'en-US' },
    ],
    [
      'search terms as typed',
      form({ title: 'T', searchTerms: ' flask ', locale: 'ja-JP' }),
      { title: 'T', bullets: [], searchTerms: ' flask ', targetKeywords: [], targetLocale: 'ja-JP' },
    ],
  ])('%s', (_name, f, expected) => {
    expect(buildComplianceInput(f)).toEqual(expected);
  });

  it('leaves empty search terms out', () => {
    expect(buildComplianceInput(form({ title: 'T' }))).not.toHaveProperty('searchTerms');
  });
});

describe('titleCount', () => {
  it.each([
    ['', '0 / 200 字符 ✓', true],
    ['x'.repeat(200), '200 / 200 字符 ✓', true],
    [`  ${'x'.repeat(200)}  `, '200 / 200 字符 ✓', true],
    ['x'.repeat(201), '201 / 200 字符 ✗', false],
    // UTF-16 units: an emoji counts twice.
    ['😀'.repeat(100) + 'x', '201 / 200 字符 ✗', false],
  ])('%#', (title, text, within) => {
    expect(titleCount(title)).toEqual({ text, within });
  });
});

describe('tables', () => {
  it.each([
    ['draft', '草稿', 'default'],
    ['generated', '待确认', 'blue'],
    ['confirmed', '已确认', 'cyan'],
    ['applied', '已应用', 'success'],
    ['archived', 'archived', 'default'],
  ])('status %s', (status, label, color) => {
    expect(draftStatusTag(status)).toEqual({ label, color });
  });

  it.each([
    ['en-US', '美国站'],
    ['fr-FR', '法国站'],
    ['es-ES', undefined],
  ])('site of %s', (locale, site) => {
    expect(localeSite(locale)).toBe(site);
  });
});

const draft = (over: Partial<ListingDraft> = {}): ListingDraft => ({
  id: 'd1',
  storeId: 's1',
  productName: 'Cup',
  targetLocale: 'de-DE',
  competitorAsins: null,
  sellingPoints: 'light',
  targetKeywords: null,
  genTitle: null,
  genBullets: null,
  genSearchTerms: null,
  genDescription: 'never shown',
  complianceJson: null,
  status: 'draft',
  modelUsed: null,
  createdAt: '2026-01-01 00:00:00',
  updatedAt: '2026-01-01 00:00:00',
  ...over,
});

describe('loading a draft', () => {
  it('fills the editing area with empty texts for null members', () => {
    expect(formFromDraft(draft({ genTitle: 'T' }))).toEqual({
      productName: 'Cup',
      locale: 'de-DE',
      competitorAsins: '',
      sellingPoints: 'light',
      targetKeywords: '',
      title: 'T',
      bullets: '',
      searchTerms: '',
    });
  });

  it.each([
    [null, undefined],
    ['', undefined],
    ['not json', undefined],
    ['{"passed":true}', undefined],
    ['{"passed":false,"checks":[{"label":"违禁词","level":"fail","detail":"命中违禁/夸大词：cure"}]}', { passed: false, checks: [{ label: '违禁词', level: 'fail', detail: '命中违禁/夸大词：cure' }] }],
  ])('compliance text %j', (json, result) => {
    expect(parseCompliance(json)).toEqual(result);
  });
});

describe('draftMenuKeys', () => {
  it.each([
    ['draft', null, ['load', 'divider', 'copyName']],
    ['generated', 'T', ['load', 'confirm', 'divider', 'copyName', 'copyTitle']],
    ['confirmed', 'T', ['load', 'apply', 'divider', 'copyName', 'copyTitle']],
    ['applied', 'T', ['load', 'divider', 'copyName', 'copyTitle']],
  ])('%s', (status, genTitle, keys) => {
    expect(draftMenuKeys({ status, genTitle })).toEqual(keys);
  });
});
