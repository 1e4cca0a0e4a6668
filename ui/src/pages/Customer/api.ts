import { invoke } from '../../lib/command';

export interface ReviewAlert {
  id: string;
  storeId: string;
  asin: string | null;
  sku: string | null;
  rating: number;
  title: string | null;
  body: string | null;
  reviewer: string | null;
  reviewDate: string | null;
  status: string;
  createdAt: string;
}

export interface BuyerMessage {
  id: string;
  storeId: string;
  orderId: string | null;
  buyer: string | null;
  subject: string | null;
  body: string | null;
  aiDraft: string | null;
  reply: string | null;
  status: string;
  receivedAt: string | null;
  sentAt: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface CustomerStats {
  negativeReviews: number;
  pendingMessages: number;
  repliedMessages: number;
}

export interface ReviewAlertInput {
  storeId: string;
  asin?: string;
  sku?: string;
  rating: number;
  title?: string;
  body?: string;
  reviewer?: string;
  reviewDate?: string;
}

export interface BuyerMessageInput {
  id?: string;
  storeId: string;
  orderId?: string;
  buyer?: string;
  subject?: string;
  body?: string;
  receivedAt?: string;
}

export const customerApi = {
  addReview: (input: ReviewAlertInput) => invoke<string>('add_review', { input }),
  listReviews: (storeId?: string) => invoke<ReviewAlert[]>('list_reviews', { storeId }),
  setReviewStatus: (id: string, status: string) => invoke<null>('set_review_status', { id, status }),
  saveMessage: (input: BuyerMessageInput) => invoke<string>('save_buyer_message', { input }),
  listMessages: (storeId?: string) => invoke<BuyerMessage[]>('list_buyer_messages', { storeId }),
  setDraft: (id: string, draft: string) => invoke<null>('set_message_draft', { id, draft }),
  sendReply: (id: string, reply: string) => invoke<null>('send_message_reply', { id, reply }),
  generateReply: (id: string) => invoke<{ aiDraft?: string | null } | null>('generate_message_reply', { id }),
  stats: (storeId?: string) => invoke<CustomerStats>('customer_stats', { storeId }),
};
