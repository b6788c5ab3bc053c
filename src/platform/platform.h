// SPDX-License-Identifier: GPL-3.0-or-later
// Platform: the one object through which the program reaches the machine. It is
// made of small services, chosen once at start-up from the settings:
//   trap     the error trap in force (every failing operation calls it)
//   screen   graphics, text grid and drawing (screen/screen.h)
//   keys     key buffer, readKey and the blocking waits (input/keyboard.h)
//   speaker  beep and tone (speaker.h)
//   clock    date and time texts (clock.h)
//   files    the file channel and the printer devices (storage/file_channel.h,
//            storage/printer_routes.h)
//   ports    I/O port bus: parallel port and graphics controller (ports/port_bus.h)
// Program code uses these members and nothing of the operating system.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/input/keyboard.h"
#include "platform/key_codes.h"
#include "platform/ports/port_bus.h"
#include "platform/screen/screen.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/storage/file_channel.h"
#include "platform/storage/printer_routes.h"
#include "platform/trap.h"
#include "platform/video_backend.h"

namespace fenk::platform {

// The parts a platform is built from; main fills them from the settings,
// tests fill them with their own.
struct PlatformParts {
  std::unique_ptr<VideoBackend> video;
  std::unique_ptr<SoundBackend> sound;
  std::unique_ptr<TimeSource> time;
  std::unique_ptr<Font8x8> font;
  std::unique_ptr<PortDevices> portDevices;  // the machine's parallel ports; none: all simulated
  std::array<std::string, 3> printerRoutes;
  std::string commandLine;          // the text after the program name, as typed
  std::ostream* textOut = nullptr;  // text mode output; standard output when null
};

class Platform {
 public:
  explicit Platform(PlatformParts parts);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

 private:
  PlatformParts parts_;

 public:
  Trap trap;
  Speaker speaker;
  Clock clock;
  Screen screen;
  Keyboard keys;
  PrinterDevices printers;
  FileChannel files;
  PortBus ports;

  // The command line after the program name, leading spaces removed, a … z as A … Z.
  std::string commandLineText() const;
  VideoBackend& video() { return *parts_.video; }
  // Tells the user something beside the DOS screen, which stays as it is (the
  // window's title bar; nothing headless): VideoBackend::showNotice.
  void showNotice(const std::string& text) { parts_.video->showNotice(text); }
};

// Copy with the bytes a … z turned into A … Z.
std::string upperCase(std::string_view text);

}  // namespace fenk::platform
