// Placeholder for the manual update check of the 关于 tab.
export function UpdateSection() {
  return null;
}
