import { useEffect, useMemo } from 'react';
import { App as AntApp, ConfigProvider } from 'antd';
import zhCN from 'antd/locale/zh_CN';
import { HashRouter, Route, Routes } from 'react-router';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { bindFeedback } from '../lib/feedback';
import { roleStore } from '../stores/role';
import { themeStore } from '../stores/theme';
import { AppLayout } from './AppLayout';
import { installContextMenuRule } from './contextMenuRule';
import { PAGE_ROUTES } from './routes';
import { themeConfig } from './theme';
import { useResolvedTheme } from './useResolvedTheme';

/** Hands the themed message, notification and modal services to non-React code. */
function FeedbackBridge() {
  const api = AntApp.useApp();
  useEffect(() => bindFeedback(api), [api]);
  return null;
}

export function AppRoot() {
  const mode = themeStore((s) => s.theme);
  const resolved = useResolvedTheme(mode);
  const config = useMemo(() => themeConfig(resolved), [resolved]);

  useEffect(() => installContextMenuRule(), []);

  useEffect(() => {
    // Without the stored role the pages act as boss.
    roleStore
      .getState()
      .load()
      .catch(() => undefined);
  }, []);

  useEffect(() => {
    document.documentElement.setAttribute('data-theme', resolved);
  }, [resolved]);

  return (
    // Button labels are shown as written (no space between two Chinese characters).
    <ConfigProvider locale={zhCN} theme={config} button={{ autoInsertSpace: false }}>
      <AntApp notification={{ placement: 'bottomRight' }} style={{ height: '100%' }}>
        <FeedbackBridge />
        <ErrorBoundary>
          <div style={{ height: '100vh' }}>
            <HashRouter>
              <Routes>
                <Route path="/" element={<AppLayout />}>
                  {PAGE_ROUTES.map(({ path, Page }) =>
                    path === undefined ? (
                      <Route key="index" index element={<Page />} />
                    ) : (
                      <Route key={path} path={path} element={<Page />} />
                    ),
                  )}
                  {/* A fragment without a page keeps the frame with an empty content area. */}
                  <Route path="*" element={null} />
                </Route>
              </Routes>
            </HashRouter>
          </div>
        </ErrorBoundary>
      </AntApp>
    </ConfigProvider>
  );
}
