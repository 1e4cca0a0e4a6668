import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button, Result } from 'antd';

interface Props {
  children?: ReactNode;
  showHome?: boolean;
}

interface State {
  hasError: boolean;
  error: Error | null;
}

/** Catches rendering failures so the rest of the frame stays usable. */
export class ErrorBoundary extends Component<Props, State> {
  static defaultProps = { showHome: true };

  state: State = { hasError: false, error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { hasError: true, error: error instanceof Error ? error : new Error(String(error ?? '')) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[ErrorBoundary] 页面渲染异常:', error, info.componentStack);
  }

  private reset = () => this.setState({ hasError: false, error: null });

  private goHome = () => {
    window.location.hash = '#/';
    this.reset();
  };

  render() {
    if (!this.state.hasError) return this.props.children;
    const extra = [
      <Button key="retry" type="primary" onClick={this.reset}>
        重试
      </Button>,
    ];
    if (this.props.showHome !== false) {
      extra.push(
        <Button key="home" onClick={this.goHome}>
          回到首页
        </Button>,
      );
    }
    return (
      <Result status="error" title="页面出错了" subTitle={this.state.error?.message || '未知错误'} extra={extra} />
    );
  }
}
