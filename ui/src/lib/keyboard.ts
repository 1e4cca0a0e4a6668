// Keyboard rules shared by every dialog and confirmation of the pages.
import type { KeyboardEvent } from 'react';
import type { ModalFuncProps } from 'antd';

// Input types a person types one line of text into.
const LINE_TYPES = new Set(['text', 'password', 'search', 'email', 'url', 'tel', 'number']);

/**
 * Enter in a single-line field, not taken by the field itself: a select that
 * picks an option or an auto-complete that takes a suggestion prevents the
 * default, and Enter that ends an input-method composition is the IME's.
 * Text areas keep Enter for a new line.
 */
export function isSubmitEnter(e: KeyboardEvent): boolean {
  if (e.key !== 'Enter' || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return false;
  if (e.defaultPrevented || e.nativeEvent.isComposing || e.keyCode === 229) return false;
  const target = e.target;
  return target instanceof HTMLInputElement && LINE_TYPES.has(target.type) && !target.readOnly;
}

/**
 * Key handler for a dialog's form: Enter in a single-line field runs
 * `submit`, the same function as the dialog's primary button.
 */
export function submitOnEnter(submit: () => void) {
  return (e: KeyboardEvent) => {
    if (!isSubmitEnter(e)) return;
    e.preventDefault();
    submit();
  };
}

/**
 * Options of a confirmation before something that cannot be taken back
 * (delete, clear, restore, revoke): it opens on 取消, so a stray Enter
 * cancels instead of confirming.
 */
export function destructiveConfirm(config: ModalFuncProps): ModalFuncProps {
  return { ...config, focusable: { ...config.focusable, autoFocusButton: 'cancel' } };
}
