import { describe, expect, it } from 'vitest';
import pkg from '../../../package.json';
import { TECH_STACK } from './techStack';

const versions: Record<string, string> = { ...pkg.dependencies, ...pkg.devDependencies };
const major = (name: string) => versions[name].split('.')[0];
const row = (label: string) => TECH_STACK.find((t) => t.label === label)?.value;

describe('technology rows', () => {
  it('lists the seven roles in order', () => {
    expect(TECH_STACK.map((t) => t.label)).toEqual(['桌面框架', '后端语言', '前端框架', 'UI 组件库', '样式方案', '状态管理', '数据库']);
  });

  it.each([
    ['前端框架', 'React', 'react'],
    ['前端框架', 'TypeScript', 'typescript'],
    ['UI 组件库', 'Ant Design', 'antd'],
    ['状态管理', 'zustand', 'zustand'],
  ])('%s names %s with the major of ui/package.json', (label, name, pkgName) => {
    expect(row(label)).toContain(`${name} ${major(pkgName)}`);
  });

  it('names SQLite as the database', () => {
    expect(row('数据库')).toBe('SQLite 3');
  });
});
