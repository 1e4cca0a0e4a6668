// What the program is built with, by role, with the major versions in use.
// The front-end majors are checked against ui/package.json by a unit test.

export const TECH_STACK: readonly { label: string; value: string }[] = [
  { label: '桌面框架', value: 'GTK 3 + WebKitGTK 4.1' },
  { label: '后端语言', value: 'C++20' },
  { label: '前端框架', value: 'React 19 + TypeScript 5' },
  { label: 'UI 组件库', value: 'Ant Design 6' },
  { label: '样式方案', value: 'CSS 变量（明暗主题）+ Ant Design Token' },
  { label: '状态管理', value: 'zustand 5' },
  { label: '数据库', value: 'SQLite 3' },
];
