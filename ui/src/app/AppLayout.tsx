import { lazy, Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import { Spin } from 'antd';
import { Outlet, useLocation, useNavigate } from 'react-router';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { shouldShowWelcome } from '../onboarding/onboardingSeen';
import { AppHeader } from './AppHeader';
import { Sidebar } from './Sidebar';
import { useNarrowWindow } from './useNarrowWindow';

// The onboarding dialogs are fetched on their first opening, not before the
// first paint.
const WelcomeDialog = lazy(() => import('../onboarding/WelcomeDialog').then((m) => ({ default: m.WelcomeDialog })));
const GuidedTour = lazy(() => import('../onboarding/GuidedTour').then((m) => ({ default: m.GuidedTour })));
const StoreConnectWizard = lazy(() =>
  import('../onboarding/StoreConnectWizard').then((m) => ({ default: m.StoreConnectWizard })),
);

/** Renders its dialog from the first opening on and keeps it mounted, so closing animations play. */
function MountOnceOpened({ open, children }: { open: boolean; children: ReactNode }) {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened ? <Suspense fallback={null}>{children}</Suspense> : null;
}

function PageSpinner() {
  return (
    <div className="vl-page-spinner">
      <Spin />
    </div>
  );
}

export function AppLayout() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [welcomeOpen, setWelcomeOpen] = useState(false);
  const [tourOpen, setTourOpen] = useState(false);
  const [wizardOpen, setWizardOpen] = useState(false);
  const checked = useRef(false);
  const narrow = useNarrowWindow();

  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    void shouldShowWelcome().then((show) => show && setWelcomeOpen(true));
  }, []);

  return (
    <div className="vl-app">
      <Sidebar narrow={narrow} />
      <div className="vl-main">
        <AppHeader onStartTour={() => setTourOpen(true)} onConnectStore={() => setWizardOpen(true)} />
        <main className="vl-content">
          <ErrorBoundary key={pathname}>
            <Suspense fallback={<PageSpinner />}>
              <Outlet />
            </Suspense>
          </ErrorBoundary>
        </main>
      </div>
      <MountOnceOpened open={welcomeOpen}>
        <WelcomeDialog
          open={welcomeOpen}
          onClose={() => setWelcomeOpen(false)}
          onConnect={() => {
            setWelcomeOpen(false);
            setWizardOpen(true);
          }}
          onStartTour={() => {
            setWelcomeOpen(false);
            setTourOpen(true);
          }}
        />
      </MountOnceOpened>
      <MountOnceOpened open={tourOpen}>
        <GuidedTour open={tourOpen} onClose={() => setTourOpen(false)} />
      </MountOnceOpened>
      <MountOnceOpened open={wizardOpen}>
        <StoreConnectWizard open={wizardOpen} onClose={() => setWizardOpen(false)} onDone={() => navigate('/stores')} />
      </MountOnceOpened>
    </div>
  );
}
