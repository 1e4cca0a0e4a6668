import type { ReactNode } from 'react';
import './page.css';

interface Props {
  title: string;
  subtitle: string;
  /** Controls at the right end, 8 px apart. */
  actions?: ReactNode;
}

/** Title, subtitle and the page's controls of a business page. */
export function PageHeader({ title, subtitle, actions }: Props) {
  return (
    <div className="vl-page-header">
      <div>
        <h2 className="vl-page-title">{title}</h2>
        <div className="vl-page-subtitle">{subtitle}</div>
      </div>
      {actions && <div className="vl-page-actions">{actions}</div>}
    </div>
  );
}
