// SPDX-License-Identifier: GPL-3.0-or-later
// The calls into the page's script, through EM_JS. Each body only hands over to the
// page's own object (Module.fenkWeb, page/fenk_pre.js), where the browser work is done.
#include "platform/web/page_bridge_web.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

// clang-format off
EM_JS(void, fenk_web_draw, (const std::uint8_t* pixels, int first, int count), {
  Module.fenkWeb.draw(pixels, first, count);
});
EM_JS(void, fenk_web_wait, (int timeout_ms), {
  return Asyncify.handleSleep(function (wakeUp) { Module.fenkWeb.wait(timeout_ms, wakeUp); });
});
EM_JS(int, fenk_web_take_key, (char* code, int codeSize, char* key, int keySize), {
  return Module.fenkWeb.takeKey(code, codeSize, key, keySize);
});
EM_JS(void, fenk_web_show_graphics, (int graphics), { Module.fenkWeb.showGraphics(graphics); });
EM_JS(void, fenk_web_write_text, (const char* utf8, int length), {
  Module.fenkWeb.writeText(UTF8ToString(utf8, length));
});
EM_JS(void, fenk_web_tone, (double frequency, double duration), {
  Module.fenkWeb.tone(frequency, duration);
});
EM_JS(void, fenk_web_local_time, (int* fields), {
  var d = new Date();
  var f = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(),
           d.getSeconds(), Math.floor(d.getMilliseconds() / 10)];
  for (var i = 0; i < 7; i++) HEAP32[(fields >> 2) + i] = f[i];
});
EM_JS(void, fenk_web_ended, (int status), { Module.fenkWeb.ended(status); });
// clang-format on

namespace fenk::platform::web {

void drawPage(const std::uint8_t* pixels, int first, int count) {
  fenk_web_draw(pixels, first, count);
}
void waitForEvent(int timeout_ms) {
  fenk_web_wait(timeout_ms);
}
int takeKeyEvent(char* code, int codeSize, char* key, int keySize) {
  return fenk_web_take_key(code, codeSize, key, keySize);
}
void showGraphics(bool graphics) {
  fenk_web_show_graphics(graphics ? 1 : 0);
}
void writeText(const char* utf8, int length) {
  fenk_web_write_text(utf8, length);
}
void playTone(double frequency_hz, double duration_ms) {
  fenk_web_tone(frequency_hz, duration_ms);
}
void runEnded(int status) {
  fenk_web_ended(status);
}
double now_ms() {
  return emscripten_get_now();
}
void localTime(int fields[7]) {
  fenk_web_local_time(fields);
}

}  // namespace fenk::platform::web
