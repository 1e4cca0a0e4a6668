// Colour arithmetic that runs inside the page: computed colours, the opaque
// backdrop an element is drawn on, and WCAG 2.2 contrast ratios. Prepend
// CONTRAST to a script given to `app.execute`.

export const CONTRAST = `
const vlParse = (text) => {
  let m = /^rgba?\\(([^)]+)\\)$/.exec(text.trim());
  if (m) {
    const p = m[1].split(/[\\s,\\/]+/).filter(Boolean).map(Number);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  }
  m = /^color\\(srgb ([^)]+)\\)$/.exec(text.trim());
  if (m) {
    const p = m[1].split(/[\\s\\/]+/).filter(Boolean).map(Number);
    return [p[0] * 255, p[1] * 255, p[2] * 255, p.length > 3 ? p[3] : 1];
  }
  return null;
};
const vlOver = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
const vlLum = (c) => {
  const f = (v) => ((v /= 255) <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4));
  return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
};
const vlRatio = (a, b) => {
  const [x, y] = [vlLum(a), vlLum(b)].sort((p, q) => q - p);
  return Math.round(((x + 0.05) / (y + 0.05)) * 100) / 100;
};
/** The opaque colour an element's content is drawn on: its backgrounds and its ancestors' composed. */
const vlBackdrop = (el) => {
  const layers = [];
  for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
    const c = vlParse(getComputedStyle(e).backgroundColor);
    if (c && c[3] > 0) {
      layers.push(c);
      if (c[3] >= 1) break;
    }
  }
  let acc = [255, 255, 255, 1];
  for (const l of layers.reverse()) acc = vlOver(l, acc);
  return acc;
};
/** Contrast of an element's text against its backdrop (text opacity included). */
const vlTextRatio = (el) => {
  const back = vlBackdrop(el);
  const s = getComputedStyle(el);
  let fg = vlParse(s.color);
  const opacity = [...(function* () { for (let e = el; e && e.nodeType === 1; e = e.parentElement) yield +getComputedStyle(e).opacity; })()].reduce((a, b) => a * b, 1);
  fg = [fg[0], fg[1], fg[2], fg[3] * opacity];
  return vlRatio(vlOver(fg, back), back);
};
const vlHex = (c) => '#' + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
`;
