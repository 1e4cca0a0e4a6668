import { configApi } from '../api/config';

export const ONBOARDING_KEY = 'onboarding_seen';

/** Records that the welcome dialog has been answered; a failure only means it shows again. */
export async function markOnboardingSeen(): Promise<void> {
  try {
    await configApi.set(ONBOARDING_KEY, '1');
  } catch {
    // silent by design
  }
}

/** Whether the welcome dialog should open: only while the key cannot be read. */
export async function shouldShowWelcome(): Promise<boolean> {
  try {
    await configApi.get(ONBOARDING_KEY);
    return false;
  } catch {
    return true;
  }
}
