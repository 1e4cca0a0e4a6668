/* window_painted WINDOW [TIMEOUT_MS]: polls the window's pixels through X
 * shared memory until they hold a painted page (at least 8 distinct colours;
 * a blank or single-colour window has one or two), then exits 0; exits 1 on
 * timeout, 2 on error. Cheap enough to poll every few milliseconds without
 * loading the machine it measures. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int colours(XImage *img, int limit) {
  unsigned long seen[64];
  int n = 0;
  for (int y = 0; y < img->height; y += 2) {
    for (int x = 0; x < img->width; x++) {
      unsigned long p = XGetPixel(img, x, y) & 0xffffff;
      int known = 0;
      for (int i = 0; i < n && !known; i++) known = seen[i] == p;
      if (!known) {
        seen[n++] = p;
        if (n >= limit) return n;
      }
    }
  }
  return n;
}

// A window not yet viewable answers BadMatch; keep polling instead of exiting.
static int ignore_error(Display *dpy, XErrorEvent *e) {
  (void)dpy;
  (void)e;
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: window_painted WINDOW [TIMEOUT_MS]\n");
    return 2;
  }
  Window win = (Window)strtoul(argv[1], NULL, 0);
  double timeout = argc > 2 ? atof(argv[2]) : 30000;
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) return 2;
  XSetErrorHandler(ignore_error);
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy, win, &attr)) return 2;
  XShmSegmentInfo shm;
  XImage *img =
      XShmCreateImage(dpy, attr.visual, attr.depth, ZPixmap, NULL, &shm, attr.width, attr.height);
  if (!img) return 2;
  shm.shmid = shmget(IPC_PRIVATE, img->bytes_per_line * img->height, IPC_CREAT | 0600);
  shm.shmaddr = img->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(dpy, &shm);
  shmctl(shm.shmid, IPC_RMID, NULL);
  double end = now_ms() + timeout;
  int found = 0;
  while (!found && now_ms() < end) {
    if (XShmGetImage(dpy, win, img, 0, 0, AllPlanes) && colours(img, 8) >= 8) {
      found = 1;
    } else {
      struct timespec pause = {0, 2000000};
      nanosleep(&pause, NULL);
    }
  }
  XShmDetach(dpy, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(dpy);
  return found ? 0 : 1;
}
