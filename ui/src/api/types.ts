// Records exchanged with the program's commands (camelCase members).

export interface Store {
  id: string;
  sellerId: string;
  marketplaceId: string;
  groupId: string | null;
  displayName: string;
  currency: string;
  status: string;
  sortOrder: number;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
  countryCode: string;
  marketplaceName: string;
  region: string;
  groupName: string | null;
  sellerName: string | null;
}

export interface StoreInput {
  sellerId: string;
  marketplaceId: string;
  displayName: string;
  currency: string;
  groupId?: string;
  status?: string;
  sortOrder?: number;
}

export interface StoreGroup {
  id: string;
  name: string;
  color: string | null;
  sortOrder: number;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
}

export interface StoreGroupInput {
  name: string;
  color?: string;
  sortOrder?: number;
}

export interface Marketplace {
  marketplaceId: string;
  countryCode: string;
  name: string;
  region: string;
  currency: string;
  domain: string;
}

export interface AddStoreAuthInput {
  displayName: string;
  region: string;
  marketplaceId: string;
  currency: string;
  lwaClientId: string;
  lwaClientSecret: string;
  refreshToken: string;
  groupId?: string;
}

export interface AppConfig {
  key: string;
  value: string;
}

export interface DemoSummary {
  stores: number;
  products: number;
  reviews: number;
  messages: number;
}

export interface ProviderAccount {
  id: string;
  name: string;
  endpoint: string | null;
  protocol: string;
  extra: string | null;
  hasKey: boolean;
  createdAt: string;
  updatedAt: string;
}

export interface ProviderAccountInput {
  id?: string;
  name: string;
  endpoint?: string;
  protocol: string;
  extra?: string;
  apiKey?: string;
}

export interface AiModel {
  id: string;
  accountId: string;
  kind: string;
  model: string;
  displayName: string | null;
  enabled: boolean;
  isDefault: boolean;
  params: string | null;
  extra: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface AiModelInput {
  id?: string;
  accountId: string;
  kind: string;
  model: string;
  displayName?: string;
  params?: string;
  extra?: string;
}

export interface ProviderTestConfig {
  protocol: string;
  endpoint?: string;
  apiKey: string;
  model?: string;
}

export interface Product {
  id: string;
  storeId: string;
  asin: string;
  sku: string;
  title: string | null;
  price: number | null;
  currency: string | null;
  inventory: number | null;
  unitsSold: number | null;
  bsr: number | null;
  rating: number | null;
  returnRate: number | null;
  acos: number | null;
  unitProfit: number | null;
  buyBox: boolean | null;
  listingHealth: string | null;
  updatedAt: string;
}

export interface SystemInfo {
  os: string;
  arch: string;
  appVersion: string;
  dataDir: string;
}
