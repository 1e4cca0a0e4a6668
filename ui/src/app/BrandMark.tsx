/** A sail over a ridge, in the accent colours. */
export function BrandMark({ size = 22 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" aria-hidden="true">
      <path d="M12 2.5 L12 17 L4.5 17 Z" fill="var(--accent)" />
      <path d="M13.5 5.5 L13.5 17 L19.5 17 Z" fill="var(--accent-secondary)" />
      <path d="M2.5 19.5 L7 18.5 L12 20 L17 18.5 L21.5 19.5" stroke="var(--accent)" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
