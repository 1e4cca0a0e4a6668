import { Button, Card, Empty, Tag } from 'antd';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import type { ListingDraft } from './api';
import { draftStatusTag } from './listing';

interface Props {
  drafts: ListingDraft[];
  onLoad: (draft: ListingDraft) => void;
  onConfirm: (draft: ListingDraft) => void;
  onApply: (draft: ListingDraft) => void;
  onContextMenu: (draft: ListingDraft, event: RowMenuEvent) => void;
}

/** The selected store's drafts, newest change first, as the command lists them. */
export function DraftList({ drafts, onLoad, onConfirm, onApply, onContextMenu }: Props) {
  return (
    <Card className="vl-listing-card vl-listing-drafts" size="small" title="我的草稿">
      {drafts.length === 0 ? (
        <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无草稿，填写上方产品信息并保存草稿" />
      ) : (
        <div className="vl-listing-draft-list">
          {drafts.map((d) => {
            const tag = draftStatusTag(d.status);
            return (
              <div
                key={d.id}
                className="vl-listing-draft"
                data-draft-id={d.id}
                {...rowKeyProps(d, onContextMenu)}
              >
                <div className="vl-listing-draft-main">
                  <div className="vl-listing-draft-name">
                    <span className="selectable">{d.productName}</span>
                    <span className="vl-listing-muted vl-listing-small">{d.targetLocale}</span>
                  </div>
                  <div className="vl-listing-small vl-listing-draft-time">{d.updatedAt}</div>
                </div>
                <div className="vl-listing-draft-actions">
                  <Tag color={tag.color}>{tag.label}</Tag>
                  <Button size="small" onClick={() => onLoad(d)}>
                    载入
                  </Button>
                  {d.status === 'generated' && (
                    <Button size="small" color="primary" variant="outlined" onClick={() => onConfirm(d)}>
                      确认
                    </Button>
                  )}
                  {d.status === 'confirmed' && (
                    <Button size="small" type="primary" onClick={() => onApply(d)}>
                      应用
                    </Button>
                  )}
                </div>
              </div>
            );
          })}
        </div>
      )}
    </Card>
  );
}
