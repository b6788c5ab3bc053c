// Key buffer and waits. (Being written.)
#include "platform/keyboard.h"

#include "platform/clock.h"
#include "platform/screen_model.h"

namespace fenk::platform {

// Keeps waiting keys in arrival order: pushKey adds at the back and readKey takes from the front.
KeyScriptParse parseKeyScript(std::string_view) { return {}; }

Keyboard::Keyboard(VideoBackend& video, const Clock& clock, const ScreenModel& model)
    : video_(video), clock_(clock), model_(model) {}

// next_ goes back to 0 with the new steps, so no position in the previous script carries over.
void Keyboard::setScript(std::vector<ScriptStep> steps) { script_ = std::move(steps); next_ = 0; }

std::string Keyboard::readKey() {
  if (buffer_.empty()) return "";
  // Copied before pop_front, which destroys the element that front refers to.
  std::string k = buffer_.front();
  buffer_.pop_front();
  return k;
}
std::string Keyboard::waitKey() { return readKey(); }
bool Keyboard::waitForKeyPress(std::int64_t) { return keyWaiting(); }
void Keyboard::sleepSeconds(std::int32_t) {}
void Keyboard::pump(int) {}
void Keyboard::feedHeldKeys() {}
void Keyboard::takeShotsAtFront() {}

}  // namespace fenk::platform
