import { Tag } from 'antd';
import { DASH } from '../lib/format';
import './page.css';

/** A store's group in a table cell: a tag cut to its column, whole on hover, or a dash. */
export function GroupCell({ name }: { name: string | null }) {
  if (name === null) return <span style={{ color: 'var(--text-muted)' }}>{DASH}</span>;
  return (
    <Tag className="vl-clip-tag" title={name}>
      {name}
    </Tag>
  );
}
