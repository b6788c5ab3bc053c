// SPDX-License-Identifier: GPL-3.0-or-later
/* A module for weston's headless backend, loaded by the Wayland window tests
 * (tests/support/weston_server.h): the headless backend has no input devices and so no
 * seat, without which SDL's Wayland video cannot start. This module adds a seat with a
 * keyboard and a pointer, and types keys on that keyboard: each byte written to the
 * FIFO named by FENK_WESTON_KEYS is a Linux input key code, pressed and released for
 * the surface that has the keyboard focus. */
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <libweston/libweston.h>

/* libweston's seat calls, which it exports for its backends without a public header. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec,
                      const char *seat_name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
int weston_seat_init_pointer(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

static int type_keys(int fd, uint32_t mask, void *data) {
  struct weston_seat *seat = data;
  unsigned char codes[64];
  ssize_t n = read(fd, codes, sizeof codes);
  (void)mask;
  for (ssize_t i = 0; i < n; ++i) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    notify_key(seat, &now, codes[i], WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
    notify_key(seat, &now, codes[i], WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
  }
  return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
  struct weston_seat *seat = calloc(1, sizeof *seat);
  const char *fifo = getenv("FENK_WESTON_KEYS");
  (void)argc;
  (void)argv;
  if (!seat) return -1;
  weston_seat_init(seat, compositor, "fenk-test");
  if (weston_seat_init_pointer(seat) < 0 || weston_seat_init_keyboard(seat, NULL) < 0) return -1;
  if (fifo && *fifo) {
    /* Opened for writing too, so that the FIFO never reads as ended between writers. */
    int fd = open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), fd,
                         WL_EVENT_READABLE, type_keys, seat);
  }
  return 0;
}
