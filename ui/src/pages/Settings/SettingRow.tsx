import type { ReactNode } from 'react';

/** One setting: title and optional description on the left, the control on the right. */
export function SettingRow({ title, description, children }: { title: ReactNode; description?: ReactNode; children?: ReactNode }) {
  return (
    <div className="vl-setting-row">
      <div className="vl-setting-text">
        <div className="vl-setting-title">{title}</div>
        {description !== undefined && <div className="vl-setting-desc">{description}</div>}
      </div>
      <div className="vl-setting-control">{children}</div>
    </div>
  );
}
