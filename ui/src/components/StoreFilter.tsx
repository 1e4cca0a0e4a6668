// The store filter of a business page: its own store list (not the header's
// selection), "全部店铺" first.
import { useEffect, useState } from 'react';
import { Select } from 'antd';
import { storeApi } from '../api/store';
import type { Store } from '../api/types';
import { toastError } from '../lib/feedback';
import { storeLabel } from '../lib/format';

export const ALL_STORES = 'all';

/** "all" means no filter: the member is left out of the call. */
export const storeIdArg = (filter: string): string | undefined => (filter === ALL_STORES ? undefined : filter);

/** Loads the stores once per visit; a failure is toasted and leaves the list empty. */
export function usePageStores(): Store[] {
  const [stores, setStores] = useState<Store[]>([]);
  useEffect(() => {
    let alive = true;
    storeApi
      .list()
      .then((list) => alive && setStores(list))
      .catch((err) => alive && toastError(err));
    return () => {
      alive = false;
    };
  }, []);
  return stores;
}

interface Props {
  stores: Store[];
  value: string;
  onChange: (value: string) => void;
  minWidth?: number;
}

export function StoreFilter({ stores, value, onChange, minWidth = 160 }: Props) {
  const options = [{ value: ALL_STORES, label: '全部店铺' }, ...stores.map((s) => ({ value: s.id, label: storeLabel(s) }))];
  return (
    <Select
      className="vl-store-filter"
      value={value}
      onChange={onChange}
      options={options}
      style={{ minWidth }}
      popupMatchSelectWidth={false}
    />
  );
}
