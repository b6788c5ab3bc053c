// SPDX-License-Identifier: GPL-3.0-or-later
// fenk: the host program of the FENK two-channel storage oscilloscope adapter.
//
// The one place that names the backends. The desktop program reads the settings,
// builds the platform from the window or the headless parts, and runs the program on
// it; the web edition, built with emscripten, runs it on the browser's parts.
#ifdef __EMSCRIPTEN__

// The web edition's main (emscripten). The page (src/platform/web/page) mounts
// the work folder from the browser's storage and makes it the current folder, hands
// over the command line (M for the monochrome scheme) and starts this main; the
// platform is the page's canvas and keyboard, and the adapter is the simulated one.
#include <memory>
#include <string>

#include "app/startup.h"
#include "platform/exit_status.h"
#include "platform/platform.h"
#include "platform/web/text_screen_web.h"
#include "platform/web/web_platform.h"
#include "state/scope_state.h"

int main(int argc, char** argv) {
  using namespace fenk::platform;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  TextScreenWeb textScreen;
  std::unique_ptr<Platform> io = makeWebPlatform(commandLine, textScreen);
  std::string error;
  if (!io->ports.configure("sim", "", error)) {
    reportToStandardError("fenk: " + error);
    return endWebRun(kExitBadUsage);
  }
  auto state = std::make_unique<fenk::state::ScopeState>();
  io->ports.setSimulationSettings(&state->current);
  answerPageRequests(*io, [&] { return fenk::app::keepSettingsNow(*state, *io); });
  const int status = fenk::app::runProgram(*state, *io);
  textScreen.flush();
  return endWebRun(status);
}

#else  // the desktop program

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/port_check.h"
#include "app/startup.h"
#include "platform/command_texts.h"
#include "platform/examples_hint.h"
#include "platform/exit_status.h"
#include "platform/headless/sound_silent.h"
#include "platform/headless/video_headless.h"
#include "platform/input/key_script.h"
#include "platform/platform.h"
#include "platform/ppdev/port_devices_ppdev.h"
#include "platform/ppdev/port_ppdev.h"
#include "platform/process_start.h"
#include "platform/quit_signals.h"
#include "platform/screen/fonts.h"
#include "platform/screen/png_writer.h"
#include "platform/sdl/sound_sdl.h"
#include "platform/sdl/start_failure_box.h"
#include "platform/sdl/window_sdl.h"
#include "platform/storage/work_folder.h"
#include "state/scope_state.h"

namespace {

using namespace fenk::platform;

// The quit signals are held back from the program's first instruction until the
// handlers stand (QuitSignals): a signal that comes in between waits for them instead
// of ending the start half done.
FENK_HOLD_QUIT_SIGNALS_FROM_THE_START();

// Builds the platform the settings ask for. On failure (a bad key script, a port that
// cannot be opened, an unreadable font) returns null with a message for standard error.
std::unique_ptr<Platform> createPlatform(const Settings& settings, std::string commandLine,
                                         std::string& error) {
  // A bad script is refused before any window opens or anything is drawn.
  KeyScript script;
  if (!settings.keysPath.empty() && !loadKeyScript(settings.keysPath, script, error))
    return nullptr;

  PlatformParts parts;
  const bool window = settings.video == Video::Window;
  parts.video = window ? makeSdlVideo(settings) : makeHeadlessVideo();
  parts.sound = (window && settings.sound) ? makeSdlSound() : std::make_unique<SilentSound>();
  parts.time = makeSystemTimeSource();
  parts.font = std::make_unique<Font8x8>();
  if (settings.fontPath.empty() ? !loadInstalledFont(*parts.font, error)
                                : !loadPsfFont(settings.fontPath, *parts.font, error))
    return nullptr;
  parts.portDevices = std::make_unique<PpdevDevices>(systemPpdevCalls());
  parts.printerRoutes = settings.lpt;
  parts.commandLine = std::move(commandLine);
  auto p = std::make_unique<Platform>(std::move(parts));
  if (!p->ports.configure(settings.port, settings.portLog, error)) return nullptr;
  if (!p->ports.checkPrinterRoutes(settings.lpt, error)) return nullptr;

  p->keys.setTimeout_s(settings.keysTimeout_s);
  p->video().setQuitHandler([&keys = p->keys] { keys.requestQuit(); });
  const ScreenModel& model = p->screen.model();
  p->keys.setShotWriter([&model](const std::string& file, int page) {
    std::string why;
    const int which = page < 0 ? model.shownPage() : page;
    if (!writeIndexedPng(file, model.pageData(which), kScreenWidth, kScreenHeight, why))
      reportToStandardError("fenk: shot not written: " + why);
  });
  if (!settings.keysPath.empty()) p->keys.setScript(std::move(script));
  return p;
}

// fenk --port-check: the trial of the ports FENK_PORT names (auto when it names none),
// headless and silent, its port log in FENK_PORT_LOG or port-check.log; the check's
// own exit status, or 2 for a bad setting or a port that cannot be opened or claimed.
int checkPorts() {
  // The check runs no save: a quit signal ends it at once.
  endOnQuitSignals();
  Settings settings;
  std::string error;
  if (!readSettings(settings, error)) {
    reportToStandardError("fenk: " + error);
    return fenk::app::kPortCheckFailed;
  }
  PlatformParts parts;
  parts.video = makeHeadlessVideo();
  parts.sound = std::make_unique<SilentSound>();
  parts.time = makeSystemTimeSource();
  parts.font = std::make_unique<Font8x8>();
  parts.portDevices = std::make_unique<PpdevDevices>(systemPpdevCalls());
  Platform io(std::move(parts));
  // The simulation is no port to try: the default, and sim, take the machine's ports.
  const auto first = settings.port.find_first_not_of(" \t");
  const std::string word =
      first == std::string::npos
          ? ""
          : settings.port.substr(first, settings.port.find_last_not_of(" \t") - first + 1);
  const std::string setting = word.empty() || word == "sim" ? "auto" : settings.port;
  const std::string log = settings.portLog.empty() ? "port-check.log" : settings.portLog;
  if (!io.ports.configure(setting, log, error)) {
    reportToStandardError("fenk: " + error);
    return fenk::app::kPortCheckFailed;
  }
  const int status =
      fenk::app::runPortCheck(io, [](const std::string& line) { std::cout << line << '\n'; });
  std::cout << "The port log of the check: " << log << std::endl;
  return status;
}

// The last word on a failure that nothing else caught: one line, and kExitFailed,
// never an abort with its core dump.
[[noreturn]] void onTerminate() {
  std::string what = "an internal failure";
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      what = "out of memory";
    } catch (const std::exception& x) {
      what = x.what();
    } catch (...) {
    }
  }
  reportToStandardError("fenk: " + what + "; the run ends here");
  std::_Exit(kExitFailed);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(onTerminate);
  // Before any file or pipe is opened: the wake pipe of the quit signals, say, must not
  // take a closed standard error and read the program's own lines as signals.
  openClosedStandardStreams();
  ignoreFileSizeSignal();
  // --help and --version come before anything else: no setting is read, no folder or
  // file is touched and no window opens.
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (fenk::app::commandOption(words)) {
    case fenk::app::CommandOption::help:
      std::cout << fenk::app::helpText() << std::flush;
      return kExitDone;
    case fenk::app::CommandOption::version:
      std::cout << versionText("fenk") << std::flush;
      return kExitDone;
    case fenk::app::CommandOption::portCheck:
      return checkPorts();
    case fenk::app::CommandOption::none:
      break;
  }
  // From here until the run starts, a failure's lines also go to a message box for a
  // user who started fenk from the desktop.
  StartFailureBox startFailures;
  std::unique_ptr<Platform> io;
  std::unique_ptr<fenk::state::ScopeState> state;
  std::unique_ptr<QuitSignals> signals;
  try {
    fenk::app::StartOptions options;
    std::string error;
    if (!fenk::app::parseStartOptions(words, options, error)) {
      std::string usage = usageErrorText("fenk", error);
      usage.pop_back();  // the line end reportToStandardError writes
      reportToStandardError(usage);
      return kExitBadUsage;
    }
    // The command line after the program name, as DOS handed it over: one text.
    std::string commandLine;
    for (std::size_t i = 0; i < options.dosWords.size(); ++i) {
      if (i > 0) commandLine += ' ';
      commandLine += options.dosWords[i];
    }
    Settings settings;
    if (!readSettings(settings, error)) {
      reportToStandardError("fenk: " + error);
      return kExitBadUsage;
    }
    // A pair to open: the run works in its folder, whatever FENK_HOME_FOLDER says.
    fenk::app::PairToOpen pair;
    if (!options.openPath.empty()) {
      std::error_code ec;
      if (!fenk::app::pairToOpen(options.openPath, pair, error)) {
        reportToStandardError("fenk: cannot open " + quotedValue(options.openPath) + ": " + error);
        return kExitBadUsage;
      }
      std::filesystem::current_path(pair.folder, ec);
      if (ec) {
        reportToStandardError("fenk: cannot open " + quotedValue(options.openPath) +
                              ": cannot enter its folder: " + ec.message());
        return kExitBadUsage;
      }
      settings.homeFolder.clear();
    }
    // --desktop works in ~/FENK unless FENK_HOME_FOLDER names another folder.
    const bool desktopFolder =
        options.desktop && settings.homeFolder.empty() && options.openPath.empty();
    if (desktopFolder) settings.homeFolder = "~/FENK";
    // The work folder comes first: every file the run reads or writes after this, key
    // script and font included, is found from there.
    if (!settings.homeFolder.empty() &&
        !enterWorkFolder(settings.homeFolder, error, systemHostFiles(), examplesFolder(),
                         desktopFolder ? "--desktop" : "FENK_HOME_FOLDER")) {
      reportToStandardError("fenk: " + error);
      return kExitBadUsage;
    }
    if (options.openPath.empty())
      if (const std::string hint = examplesHint(); !hint.empty())
        reportToStandardError("fenk: " + hint);
    io = createPlatform(settings, commandLine, error);
    if (!io) {
      reportToStandardError("fenk: " + error);
      return kExitBadUsage;
    }
    if (!options.openPath.empty())
      for (std::string& key : fenk::app::keysToLoad(pair)) io->keys.pushKey(std::move(key));
    state = std::make_unique<fenk::state::ScopeState>();
    // The simulated adapters acquire with the settings the program works with.
    io->ports.setSimulationSettings(&state->current);
    // From here on SIGINT, SIGTERM and SIGHUP quit as Q does; one that came before
    // (they are held back from the first instruction on) takes effect now.
    signals = std::make_unique<QuitSignals>(&io->keys);
    io->video().watchQuitSignals(signals->wakeFd());
  } catch (const std::bad_alloc&) {
    reportToStandardError("fenk: not enough memory to start");
    return kExitBadUsage;
  }
  startFailures.started();
  const int status = fenk::app::runProgram(*state, *io);
  // The run is over, its closing text said: no quit signal may end it now.
  holdQuitSignals();
  return status;
}

#endif
