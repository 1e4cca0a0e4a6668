// Toasts, notifications and confirmations for code outside React components.
// The instances come from the App context (see FeedbackBridge) so that they
// follow the current theme; until it mounts the static services stand in.
import { App, message as staticMessage, Modal, notification as staticNotification } from 'antd';
import { errorMessage } from './command';

type Feedback = ReturnType<typeof App.useApp>;

export const feedback: Feedback = {
  message: staticMessage,
  notification: staticNotification,
  modal: Modal as unknown as Feedback['modal'],
};

export function bindFeedback(next: Feedback): void {
  feedback.message = next.message;
  feedback.notification = next.notification;
  feedback.modal = next.modal;
}

/** The error toast every page shows for a failed command. */
export function toastError(err: unknown): void {
  void feedback.message.error(errorMessage(err));
}

/** A form's own validation failure is already shown on its fields. */
export function isFormValidationError(err: unknown): boolean {
  return typeof err === 'object' && err !== null && 'errorFields' in err;
}
