import { Button, Tag } from 'antd';
import type { MonitorAlert } from './api';
import { rowKeyProps, type RowMenuEvent } from '../../components/ContextMenu';
import { alertTypeLook, severityLook, statusTag } from './look';
import { TypeIcon } from './TypeIcon';

interface Props {
  alert: MonitorAlert;
  meta: string;
  /** True while this alert's case is being opened. */
  opening: boolean;
  onOpenCase: (alert: MonitorAlert) => void;
  onContextMenu: (alert: MonitorAlert, event: RowMenuEvent) => void;
}

export function AlertRow({ alert, meta, opening, onOpenCase, onContextMenu }: Props) {
  const type = alertTypeLook(alert.alertType);
  const severity = severityLook(alert.severity);
  const tag = statusTag(alert.status);
  return (
    <div className="vl-monitor-row" data-alert-id={alert.id} {...rowKeyProps(alert, onContextMenu)}>
      <div className="vl-monitor-row-icon">
        <TypeIcon look={type} />
      </div>
      <div className="vl-monitor-row-main">
        <div className="vl-monitor-row-title selectable">{alert.title}</div>
        <div className="vl-monitor-row-meta selectable">{meta}</div>
      </div>
      <Tag color={severity.color} className="vl-monitor-severity">
        {severity.text}
      </Tag>
      {tag === null ? (
        <Button type="link" size="small" loading={opening} onClick={() => onOpenCase(alert)}>
          处理
        </Button>
      ) : (
        <Tag className="vl-monitor-status">{tag}</Tag>
      )}
    </div>
  );
}
