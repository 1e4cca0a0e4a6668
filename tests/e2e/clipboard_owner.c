/* clipboard_owner TEXT: owns the X CLIPBOARD and offers TEXT only as
 * UTF8_STRING (plus the TARGETS list), the way xclip and X terminals offer
 * what was copied. Prints "ready" once it owns the selection and serves
 * requests until it loses ownership or is killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: clipboard_owner TEXT\n");
    return 2;
  }
  const char *text = argv[1];
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "clipboard_owner: cannot open display\n");
    return 2;
  }
  Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  Atom targets = XInternAtom(dpy, "TARGETS", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);

  XSetSelectionOwner(dpy, clipboard, win, CurrentTime);
  if (XGetSelectionOwner(dpy, clipboard) != win) {
    fprintf(stderr, "clipboard_owner: could not own the clipboard\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);

  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == SelectionClear) return 0;
    if (ev.type != SelectionRequest) continue;
    XSelectionRequestEvent *req = &ev.xselectionrequest;
    XSelectionEvent answer = {0};
    answer.type = SelectionNotify;
    answer.display = req->display;
    answer.requestor = req->requestor;
    answer.selection = req->selection;
    answer.target = req->target;
    answer.time = req->time;
    // Obsolete clients name no property: the target stands in for it.
    Atom property = req->property != None ? req->property : req->target;
    answer.property = None;
    if (req->target == targets) {
      Atom offered[2] = {targets, utf8};
      XChangeProperty(dpy, req->requestor, property, XA_ATOM, 32, PropModeReplace,
                      (unsigned char *)offered, 2);
      answer.property = property;
    } else if (req->target == utf8) {
      XChangeProperty(dpy, req->requestor, property, utf8, 8, PropModeReplace,
                      (const unsigned char *)text, (int)strlen(text));
      answer.property = property;
    }
    XSendEvent(dpy, req->requestor, False, 0, (XEvent *)&answer);
    XFlush(dpy);
  }
}
