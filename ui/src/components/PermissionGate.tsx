import type { ReactNode } from 'react';
import { Tooltip } from 'antd';
import type { Permission } from '../lib/roles';
import { useHasPermission } from '../stores/role';

interface Props {
  perm: Permission;
  mode?: 'hide' | 'disable';
  deniedTip?: string;
  children?: ReactNode;
}

/** Shows its children only to roles that hold the permission, or shows them disabled. */
export function PermissionGate({ perm, mode = 'hide', deniedTip = '当前角色无此权限', children }: Props) {
  const allowed = useHasPermission(perm);
  if (allowed) return <>{children}</>;
  if (mode === 'hide') return null;
  return (
    <Tooltip title={deniedTip}>
      <span style={{ display: 'inline-block', opacity: 0.45, cursor: 'not-allowed' }}>
        <span style={{ display: 'inline-block', pointerEvents: 'none' }}>{children}</span>
      </span>
    </Tooltip>
  );
}
