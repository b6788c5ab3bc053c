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
// handleSleep suspends the C++ call stack and returns control to the browser; the program goes on
// from here only when the page calls wakeUp.
EM_JS(void, fenk_web_wait, (int timeout_ms), {
  return Asyncify.handleSleep(function (wakeUp) { Module.fenkWeb.wait(timeout_ms, wakeUp); });
});
EM_JS(int, fenk_web_take_key, (char* code, int codeSize, char* key, int keySize), {
  return Module.fenkWeb.takeKey(code, codeSize, key, keySize);
});
EM_JS(void, fenk_web_show_graphics, (int graphics), { Module.fenkWeb.showGraphics(graphics); });
// UTF8ToString reads at most `length` bytes, so the text needs no closing NUL, but a NUL inside it
// ends it early.
EM_JS(void, fenk_web_write_text, (const char* utf8, int length), {
  Module.fenkWeb.writeText(UTF8ToString(utf8, length));
});
EM_JS(void, fenk_web_tone, (double frequency, double duration), {
  Module.fenkWeb.tone(frequency, duration);
});
// All seven fields come from one Date, so they can't straddle a tick. getMonth counts from 0,
// hence the + 1; 987 ms gives 98 hundredths. `fields` is a byte address, and >> 2 makes it an
// index into the 32-bit heap view.
EM_JS(void, fenk_web_local_time, (int* fields), {
  var d = new Date();
  var f = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(),
           d.getSeconds(), Math.floor(d.getMilliseconds() / 10)];
  for (var i = 0; i < 7; i++) HEAP32[(fields >> 2) + i] = f[i];
});
EM_JS(void, fenk_web_ended, (int status), { Module.fenkWeb.ended(status); });
// When the page calls in while the program already sleeps, a second sleep can't begin, so this
// answers 1 at once without asking for the lock.
EM_JS(int, fenk_web_lock, (int wait_ms), {
  var web = Module.fenkWeb;
  if (!web.mayWait()) return 1;
  return Asyncify.handleSleep(function (wakeUp) { web.lockFolder(wait_ms, wakeUp); });
});
EM_JS(void, fenk_web_unlock, (), { Module.fenkWeb.unlockFolder(); });
// The names are copied into JavaScript strings before any wait, each read through a 32-bit pointer
// in the two arrays. Without a wait the store gets no callback, so a later refusal is not reported
// here and `reason` stays untouched.
EM_JS(int, fenk_web_keep, (const char* const* from, const char* const* as, int count, char* reason,
                           int reasonSize), {
  var web = Module.fenkWeb, files = [];
  for (var i = 0; i < count; i++)
    files.push([UTF8ToString(HEAPU32[(from >> 2) + i]), UTF8ToString(HEAPU32[(as >> 2) + i])]);
  if (!web.mayWait()) { web.keepFiles(files, null); return 1; }
  return Asyncify.handleSleep(function (wakeUp) {
    web.keepFiles(files, function (why) {
      if (why) stringToUTF8(why, reason, reasonSize);
      wakeUp(why ? 0 : 1);
    });
  });
});
// A double carries byte counts beyond the range of int and leaves negative values free to mean
// that no estimate is known.
EM_JS(double, fenk_web_free_bytes, (), {
  var web = Module.fenkWeb;
  if (!web.mayWait()) return web.bytesFreeKnown();
  return Asyncify.handleSleep(function (wakeUp) { web.bytesFree(wakeUp); });
});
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

bool takeSaveLock(int wait_ms) {
  return fenk_web_lock(wait_ms) != 0;
}
void giveUpSaveLock() {
  fenk_web_unlock();
}
bool keepInStorage(const std::vector<CommittedFile>& files, std::string& reason) {
  // These pointers borrow from the strings in `files`, which must stay unchanged until the call
  // returns.
  std::vector<const char*> from, as;
  for (const CommittedFile& f : files) {
    from.push_back(f.from.c_str());
    as.push_back(f.as.c_str());
  }
  // Holds up to 511 bytes of reason and the NUL; stringToUTF8 cuts off a longer one.
  char why[512] = "";
  if (fenk_web_keep(from.data(), as.data(), static_cast<int>(files.size()), why, sizeof why) != 0)
    return true;
  reason = why;
  return false;
}
std::optional<std::uint64_t> storageBytesFree() {
  const double free = fenk_web_free_bytes();
  // Zero is a real answer, a full storage; only a negative one becomes nullopt, on which
  // WebHostFiles asks the inner file system instead.
  if (free < 0) return std::nullopt;
  return static_cast<std::uint64_t>(free);
}

}  // namespace fenk::platform::web
