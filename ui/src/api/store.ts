import { invoke } from '../lib/command';
import type { AddStoreAuthInput, Marketplace, Store, StoreGroup, StoreGroupInput, StoreInput } from './types';

export const storeApi = {
  list: (groupId?: string) => invoke<Store[]>('list_stores', { groupId }),
  get: (id: string) => invoke<Store>('get_store', { id }),
  create: (input: StoreInput) => invoke<string>('create_store', { input }),
  update: (id: string, input: StoreInput) => invoke<null>('update_store', { id, input }),
  delete: (id: string) => invoke<null>('delete_store', { id }),
  listGroups: () => invoke<StoreGroup[]>('list_store_groups'),
  createGroup: (input: StoreGroupInput) => invoke<string>('create_store_group', { input }),
  updateGroup: (id: string, input: StoreGroupInput) => invoke<null>('update_store_group', { id, input }),
  deleteGroup: (id: string) => invoke<null>('delete_store_group', { id }),
  listMarketplaces: () => invoke<Marketplace[]>('list_marketplaces'),
  addAuthorization: (input: AddStoreAuthInput) => invoke<string>('add_store_authorization', { input }),
};
