import type { KeyboardEvent } from 'react';
import { describe, expect, it } from 'vitest';
import { isSubmitEnter } from './keyboard';

function keyEvent(target: Element, init: { key?: string; shiftKey?: boolean; ctrlKey?: boolean; isComposing?: boolean; keyCode?: number; prevented?: boolean }) {
  const { key = 'Enter', shiftKey = false, ctrlKey = false, isComposing = false, keyCode = 13, prevented = false } = init;
  return {
    key,
    shiftKey,
    ctrlKey,
    altKey: false,
    metaKey: false,
    keyCode,
    defaultPrevented: prevented,
    target,
    nativeEvent: { isComposing },
  } as unknown as KeyboardEvent;
}

const make = (html: string) => {
  const box = document.createElement('div');
  box.innerHTML = html;
  return box.firstElementChild!;
};

describe('isSubmitEnter', () => {
  it.each([
    ['Enter in a text field', '<input type="text">', {}, true],
    ['Enter in a password field', '<input type="password">', {}, true],
    ['Enter in a number field', '<input type="number">', {}, true],
    ['Shift+Enter', '<input type="text">', { shiftKey: true }, false],
    ['Ctrl+Enter', '<input type="text">', { ctrlKey: true }, false],
    ['Enter that ends an input-method composition', '<input type="text">', { isComposing: true }, false],
    ['Enter an input method reports as key 229', '<input type="text">', { keyCode: 229 }, false],
    ['Enter a select or suggestion list already took', '<input type="text">', { prevented: true }, false],
    ['Enter in a text area (a new line)', '<textarea></textarea>', {}, false],
    ['Enter on a check box', '<input type="checkbox">', {}, false],
    ['Enter in a read-only field', '<input type="text" readonly>', {}, false],
    ['Enter on a button', '<button>ok</button>', {}, false],
    ['another key in a text field', '<input type="text">', { key: 'a', keyCode: 65 }, false],
  ])('%s: %s', (_, html, init, expected) => {
    expect(isSubmitEnter(keyEvent(make(html), init))).toBe(expected);
  });
});
