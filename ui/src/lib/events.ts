// The page event that tells listeners the set of stores has changed. The
// program itself emits no events, so pages raise it after their own changes.

export const STORES_CHANGED_EVENT = 'vl:stores-changed';

export function notifyStoresChanged(): void {
  window.dispatchEvent(new Event(STORES_CHANGED_EVENT));
}

/** Subscribes to the event; returns the unsubscribe function. */
export function onStoresChanged(handler: () => void): () => void {
  window.addEventListener(STORES_CHANGED_EVENT, handler);
  return () => window.removeEventListener(STORES_CHANGED_EVENT, handler);
}
