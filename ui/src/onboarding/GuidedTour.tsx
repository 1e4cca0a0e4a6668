import { Tour, type TourProps } from 'antd';

// Each anchor is looked up when its step is shown, so the frame may re-render freely.
const anchor = (name: string) => () => document.querySelector<HTMLElement>(`[data-tour="${name}"]`)!;

const STEPS: TourProps['steps'] = [
  {
    title: '30 秒认识界面',
    description: 'Velstrand 把你所有亚马逊店铺的利润、广告、库存、评价聚到一屏。跟我快速过一遍关键入口。',
    target: null,
  },
  {
    title: '多店切换器',
    description: '在这里切换店铺：选某个店看单店明细，选「全部店铺」看跨店聚合对比。右侧还能按分组筛选。',
    target: anchor('store-switcher'),
    placement: 'bottomLeft',
  },
  {
    title: '14 个业务模块',
    description:
      '左侧导航就是全部能力：利润真相 / PPC 广告 / AI Listing / 库存补货 / 监控雷达 / 退货 / FBA 赔付 / 税务 / 评价客服…逐个点开探索。',
    // Beside the full-height sidebar; below it the card would leave the window.
    target: anchor('sidebar'),
    placement: 'right',
  },
  {
    title: '全局日期范围',
    description: '一键切换今日 / 近 7 天 / 近 30 天，所有页面的统计口径随之联动。',
    target: anchor('date-range'),
    placement: 'bottomRight',
  },
  {
    title: '随时找帮助',
    description: '点这里可以「重看本导览」或打开「接入亚马逊店铺向导」。准备好接入真实店铺时就从这进。',
    target: anchor('help'),
    placement: 'bottomRight',
  },
];

interface Props {
  open: boolean;
  onClose: () => void;
}

export function GuidedTour({ open, onClose }: Props) {
  // Remounting on every opening starts the tour again at its first step.
  return open ? <Tour open steps={STEPS} onClose={onClose} onFinish={onClose} /> : null;
}
