// Reading the clipboard's text for the pages.

/**
 * The clipboard's text, read the way a paste reads it. WebKit's asynchronous
 * clipboard interface finds text only when its owner offers it under a MIME
 * type, so what X terminals and xclip offer only as UTF8_STRING reads as
 * empty there; a paste asks GTK for the text, which accepts every text
 * target. `scratch` is a hidden text area inside the dialog, so the dialog
 * keeps the focus while it takes the paste. When the paste brings nothing
 * the asynchronous interface is asked; rejects when that cannot read.
 */
export async function readClipboardText(scratch: HTMLTextAreaElement | null): Promise<string> {
  if (scratch && typeof document.execCommand === 'function') {
    const back = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    let offered = '';
    const onPaste = (e: ClipboardEvent) => {
      offered = e.clipboardData?.getData('text/plain') ?? '';
    };
    scratch.addEventListener('paste', onPaste);
    scratch.value = '';
    scratch.focus();
    let pasted = false;
    try {
      pasted = document.execCommand('paste');
    } catch {
      pasted = false;
    }
    scratch.removeEventListener('paste', onPaste);
    const text = scratch.value || offered;
    scratch.value = '';
    back?.focus();
    if (pasted && text !== '') return text;
  }
  // Nothing pasted: the asynchronous read, which also answers for an empty clipboard.
  return navigator.clipboard.readText();
}
