import { DASH } from '../lib/format';
import './page.css';

interface Props {
  sku: string | null;
  asin: string | null;
  /** Shown when the ASIN is absent; nothing when not given. */
  missingAsin?: string;
}

/** SKU in medium weight over the ASIN in small secondary type. */
export function SkuCell({ sku, asin, missingAsin }: Props) {
  const second = asin ?? missingAsin;
  return (
    <div className="vl-sku-cell">
      <div className="vl-sku">{sku ?? DASH}</div>
      {second !== undefined && <div className="vl-asin">{second}</div>}
    </div>
  );
}
