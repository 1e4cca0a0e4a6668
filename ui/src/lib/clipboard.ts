// Reading the clipboard's text for the pages.

/**
 * The clipboard's text, read the way a paste reads it. WebKit's asynchronous
 * clipboard interface finds text only when its owner offers it under a MIME
 * type, so what X terminals and xclip offer only as UTF8_STRING reads as
 * empty there; a paste asks GTK for the text, which accepts every text
 * target. `scratch` is a hidden text area inside the dialog, so the dialog
 * keeps the focus while it takes the paste. Where the paste command is
 * refused the asynchronous interface is asked; rejects when neither reads.
 */
export async function readClipboardText(scratch: HTMLTextAreaElement | null): Promise<string> {
  if (scratch && typeof document.execCommand === 'function') {
    const back = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    scratch.value = '';
    scratch.focus();
    let pasted = false;
    try {
      pasted = document.execCommand('paste');
    } catch {
      pasted = false;
    }
    const text = scratch.value;
    scratch.value = '';
    back?.focus();
    if (pasted) return text;
  }
  return navigator.clipboard.readText();
}
