import { Empty } from 'antd';

/** The library's small empty picture over a line of text: what an empty table or list shows. */
export function SimpleEmpty({ text }: { text: string }) {
  return <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description={text} />;
}
