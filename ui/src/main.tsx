import './styles/global.css';
import './app/shell.css';

// The index page already shows the frame; the page script runs once that is
// on screen. The timer covers a window that draws no frame (a hidden one).
let started = false;
function start() {
  if (started) return;
  started = true;
  void import('./boot');
}
requestAnimationFrame(() => setTimeout(start, 0));
setTimeout(start, 100);
