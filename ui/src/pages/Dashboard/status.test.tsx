import { describe, expect, it } from 'vitest';
import type { SyncFreshness } from './api';
import { coverageText, storeStatusLook, syncLook } from './status';

const fresh = (over: Partial<SyncFreshness>): SyncFreshness => ({
  jobType: 'finances',
  status: 'never',
  lastRunAt: null,
  windowStart: null,
  windowEnd: null,
  lastError: null,
  attempts: 0,
  ...over,
});

describe('storeStatusLook', () => {
  it.each([
    ['active', '良好', '正常', 'success'],
    ['paused', '注意', '暂停', 'warning'],
    ['error', '异常', '异常', 'error'],
    ['revoked', '失效', '已撤销', 'default'],
    ['closed', '失效', '已撤销', 'default'],
    ['constructor', '失效', '已撤销', 'default'],
  ])('%s shows health %s and tag %s', (status, health, tag, tagColor) => {
    expect(storeStatusLook(status)).toMatchObject({ health, tag, tagColor });
  });
});

describe('syncLook', () => {
  it.each<[string, SyncFreshness | undefined, string, boolean]>([
    ['success', fresh({ status: 'success', lastRunAt: '2025-03-01 08:00:00' }), '最后同步 2025-03-01 08:00:00', true],
    ['success without run time', fresh({ status: 'success' }), '最后同步 —', true],
    ['running', fresh({ status: 'running' }), '同步中…', false],
    ['failed, no retries', fresh({ status: 'failed', attempts: 0 }), '同步失败', false],
    ['failed, 3 retries', fresh({ status: 'failed', attempts: 3 }), '同步失败 · 已重试 3 次', false],
    ['pending', fresh({ status: 'pending' }), '待同步', false],
    ['never', fresh({ status: 'never' }), '未同步（接入店铺后开始拉取）', false],
    ['a failed load', undefined, '未同步（接入店铺后开始拉取）', false],
  ])('%s', (_name, state, text, usable) => {
    expect(syncLook(state)).toMatchObject({ text, usable });
  });
});

describe('coverageText', () => {
  it('needs both ends of the window', () => {
    expect(coverageText(fresh({ windowStart: '2025-01-01' }))).toBeUndefined();
    expect(coverageText(fresh({ windowStart: '2025-01-01', windowEnd: '2025-01-31' }))).toBe('覆盖 2025-01-01 ~ 2025-01-31');
  });
});
