/* The floor the program's start-up is measured against: a GTK window of the
 * same size holding a WebKitGTK view with the same WebKit settings, showing a
 * one-line page. With --automation (as WebKitWebDriver starts it) the view is
 * handed to the driver's session, so both programs are timed the same way. */
#include <dirent.h>
#include <gtk/gtk.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

/* The program's rule for compositing: WebKit's default only where GL runs
 * on a GPU (a render node of a real GPU driver that may be opened, and no
 * software renderer forced through Mesa's environment), never elsewhere. */
static gboolean gpu_rendering_available(void) {
  const char *soft = getenv("LIBGL_ALWAYS_SOFTWARE");
  if (soft && *soft && strcmp(soft, "0") != 0 && strcmp(soft, "false") != 0) return FALSE;
  const char *gallium = getenv("GALLIUM_DRIVER");
  if (gallium && (!strcmp(gallium, "llvmpipe") || !strcmp(gallium, "softpipe") ||
                  !strcmp(gallium, "swr")))
    return FALSE;
  DIR *dir = opendir("/sys/class/drm");
  if (!dir) return FALSE;
  gboolean gpu = FALSE;
  struct dirent *e;
  while (!gpu && (e = readdir(dir))) {
    if (strncmp(e->d_name, "renderD", 7) != 0) continue;
    char link[PATH_MAX], target[PATH_MAX], node[PATH_MAX];
    snprintf(link, sizeof link, "/sys/class/drm/%s/device/driver", e->d_name);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    const char *driver = strrchr(target, '/') ? strrchr(target, '/') + 1 : target;
    if (!strcmp(driver, "vgem") || !strcmp(driver, "vkms")) continue;
    snprintf(node, sizeof node, "/dev/dri/%s", e->d_name);
    gpu = access(node, R_OK | W_OK) == 0;
  }
  closedir(dir);
  return gpu;
}

static WebKitWebView *view;

static WebKitWebView *create_web_view(WebKitAutomationSession *session, gpointer data) {
  (void)session;
  (void)data;
  return view;
}

static void automation_started(WebKitWebContext *context, WebKitAutomationSession *session,
                               gpointer data) {
  (void)context;
  (void)data;
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, "webkit-reference");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view), NULL);
}

int main(int argc, char **argv) {
  gboolean automation = argc > 1 && strcmp(argv[1], "--automation") == 0;
  gtk_init(&argc, &argv);

  WebKitWebContext *context = webkit_web_context_get_default();
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), NULL);
  }
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  if (!gpu_rendering_available())
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                      settings, "is-controlled-by-automation", automation, NULL));
  g_object_unref(settings);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "WebKit reference");
  gtk_window_set_default_size(GTK_WINDOW(window), 1330, 830);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_html(view, "<!doctype html><meta charset=utf-8><p>WebKit reference</p>",
                            "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
