import { DASH } from '../../lib/format';

/** A table cell: an optional bold title over the body, each cut to one line with its whole text on hover. */
export function TitledText({ title, body }: { title: string | null | undefined; body: string | null | undefined }) {
  return (
    <div>
      {title && (
        <div className="vl-customer-strong vl-customer-clip" title={title}>
          {title}
        </div>
      )}
      <div className="vl-customer-small vl-customer-clip" title={body ?? undefined}>
        {body || DASH}
      </div>
    </div>
  );
}
