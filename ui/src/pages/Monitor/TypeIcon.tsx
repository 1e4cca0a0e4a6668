import { EyeOff, HeartPulse, Tag, UserX } from 'lucide-react';
import type { AlertTypeLook } from './look';

const ICONS = { userX: UserX, heartPulse: HeartPulse, eyeOff: EyeOff, tag: Tag } as const;

/** The alert type's icon in the type's colour. */
export function TypeIcon({ look, size = 16 }: { look: AlertTypeLook; size?: number }) {
  const Icon = ICONS[look.icon];
  return <Icon size={size} color={look.color} data-icon={look.icon} />;
}
