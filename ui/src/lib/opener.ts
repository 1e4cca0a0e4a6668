import { invoke } from './command';

/** Opens a URL in the user's browser; rejects with the opener's error text. */
export function openUrl(url: string, program?: string): Promise<void> {
  return invoke<void>('plugin:opener|open_url', { url, with: program });
}
