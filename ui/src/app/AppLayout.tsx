import { Suspense, useEffect, useRef, useState } from 'react';
import { Spin } from 'antd';
import { Outlet, useLocation, useNavigate } from 'react-router';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { GuidedTour } from '../onboarding/GuidedTour';
import { shouldShowWelcome } from '../onboarding/onboardingSeen';
import { StoreConnectWizard } from '../onboarding/StoreConnectWizard';
import { WelcomeDialog } from '../onboarding/WelcomeDialog';
import { AppHeader } from './AppHeader';
import { Sidebar } from './Sidebar';
import { useNarrowWindow } from './useNarrowWindow';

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
      <GuidedTour open={tourOpen} onClose={() => setTourOpen(false)} />
      <StoreConnectWizard open={wizardOpen} onClose={() => setWizardOpen(false)} onDone={() => navigate('/stores')} />
    </div>
  );
}
