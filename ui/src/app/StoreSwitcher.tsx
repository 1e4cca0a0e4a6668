import { useCallback, useEffect, useState } from 'react';
import { Dropdown, Empty, Select, type MenuProps } from 'antd';
import { ChevronDown, Layers } from 'lucide-react';
import { storeApi } from '../api/store';
import type { Store, StoreGroup } from '../api/types';
import { onStoresChanged } from '../lib/events';
import { storeLabel } from '../lib/format';
import { ALL, ALL_STORES_LABEL, selectionStore } from '../stores/selection';

const EMPTY_LABEL = '未接入店铺';

/** The label never shrinks below its first six characters (1 em each at most) and the ellipsis after them. */
const labelFloor = (label: string) => ([...label].length > 6 ? '7em' : `${[...label].length}em`);

/** Header store picker and group filter; only the header reads the choice. */
export function StoreSwitcher() {
  const currentStoreId = selectionStore((s) => s.currentStoreId);
  const currentStoreLabel = selectionStore((s) => s.currentStoreLabel);
  const currentGroup = selectionStore((s) => s.currentGroup);
  const setCurrentStore = selectionStore((s) => s.setCurrentStore);
  const setCurrentGroup = selectionStore((s) => s.setCurrentGroup);
  const [stores, setStores] = useState<Store[]>([]);
  const [groups, setGroups] = useState<StoreGroup[]>([]);

  const load = useCallback(async () => {
    try {
      const [nextStores, nextGroups] = await Promise.all([
        storeApi.list(currentGroup === ALL ? undefined : currentGroup),
        storeApi.listGroups(),
      ]);
      setStores(nextStores);
      setGroups(nextGroups);
      const selected = selectionStore.getState().currentStoreId;
      if (selected !== ALL && !nextStores.some((s) => s.id === selected)) {
        setCurrentStore(ALL, ALL_STORES_LABEL);
      }
    } catch {
      // The header keeps what it showed; pages report their own failures.
    }
  }, [currentGroup, setCurrentStore]);

  useEffect(() => {
    void load();
    return onStoresChanged(() => void load());
  }, [load]);

  const empty = stores.length === 0;
  const label = empty ? EMPTY_LABEL : currentStoreLabel;
  const items: MenuProps['items'] = empty
    ? [
        {
          key: 'empty',
          disabled: true,
          label: <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description={EMPTY_LABEL} />,
        },
      ]
    : [
        { key: ALL, label: ALL_STORES_LABEL },
        { type: 'divider' },
        ...stores.map((s) => ({ key: s.id, label: storeLabel(s) })),
      ];

  const onSelect: MenuProps['onClick'] = ({ key }) => {
    if (key === ALL) {
      setCurrentStore(ALL, ALL_STORES_LABEL);
      return;
    }
    const store = stores.find((s) => s.id === key);
    if (store) setCurrentStore(store.id, storeLabel(store));
  };

  return (
    <div className="vl-store-switcher" data-tour="store-switcher">
      <Dropdown
        trigger={['click']}
        menu={{ items, selectable: true, selectedKeys: [currentStoreId], onClick: onSelect }}
        classNames={{ root: 'vl-store-menu' }}
      >
        <button type="button" className="vl-store-button">
          <Layers size={16} color="var(--accent)" />
          <span className="vl-store-label" title={empty ? undefined : currentStoreLabel} style={{ minWidth: labelFloor(label) }}>
            {label}
          </span>
          {!empty && <span className="vl-store-count">{stores.length}</span>}
          <ChevronDown size={16} color="var(--text-secondary)" />
        </button>
      </Dropdown>
      <Select
        className="vl-group-filter"
        popupMatchSelectWidth={false}
        value={currentGroup}
        onChange={setCurrentGroup}
        options={[{ value: ALL, label: '全部分组' }, ...groups.map((g) => ({ value: g.id, label: g.name }))]}
      />
    </div>
  );
}
