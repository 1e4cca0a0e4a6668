import type { ReactNode } from 'react';

/** A control with its label above it. */
export function Field({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <div className="vl-listing-field">
      <div className="vl-listing-label">{label}</div>
      {children}
    </div>
  );
}
