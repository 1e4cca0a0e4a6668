import { useRef } from 'react';
import { Popconfirm, type PopconfirmProps } from 'antd';

/**
 * The pop-up confirmation before a delete or a revoke. It opens with the focus
 * on 取消, so a stray Enter cancels, and on closing gives the focus back to
 * the button that opened it.
 */
export function DestructivePopconfirm({ children, cancelButtonProps, onOpenChange, ...props }: PopconfirmProps) {
  const anchor = useRef<HTMLSpanElement>(null);
  return (
    <Popconfirm
      {...props}
      // Mounted anew on each opening, so 取消 takes the focus every time.
      destroyOnHidden
      cancelButtonProps={{ ...cancelButtonProps, autoFocus: true }}
      onOpenChange={(open) => {
        onOpenChange?.(open);
        if (open) return;
        const active = document.activeElement;
        if (!active || active === document.body || active.closest('.ant-popover')) {
          anchor.current?.querySelector<HTMLElement>('button, a[href], [tabindex]')?.focus();
        }
      }}
    >
      <span ref={anchor}>{children}</span>
    </Popconfirm>
  );
}
