// --help and --version: what they recognise and what they print.
#include "app/options.h"

namespace fenk::app {

CommandOption commandOption(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w == "--help" || w == "-h") return CommandOption::help;
    if (w == "--version" || w == "-V") return CommandOption::version;
  }
  return CommandOption::none;
}

std::string versionText() {
  return "fenk " FENK_VERSION "\n";
}

std::string helpText() {
  return R"(Usage: fenk [M]
       fenk --help | -h        this text
       fenk --version | -V     the name and version

fenk is the host program of the FENK, a two-channel storage oscilloscope
adapter on the parallel port. It runs in a window, or headless for scripts,
and is driven from the keyboard. A command line of M alone (either case)
selects the monochrome colour scheme; any other text, or none, the colours.

Settings, from the environment:
  FENK_VIDEO=window|headless    FENK_SOUND=on|off
  FENK_KEYS=FILE                a key script
  FENK_KEYS_TIMEOUT=SECONDS     how long a headless run waits for a key (10)
  FENK_FONT=FILE                a PSF font of 8 x 8 glyphs
  FENK_SCALE=1..16              window scale (default: the largest that fits)
  FENK_ASPECT=4:3               the picture in the shape of an EGA monitor
  FENK_PORT=sim|DEVICE|BASE=DEVICE,...    the parallel port (sim: simulated)
  FENK_PORT_LOG=FILE            a record of every port access
  FENK_LPT1..FENK_LPT3=FILE|DEVICE|'|COMMAND'    where printer jobs go
  FENK_HOME_FOLDER=FOLDER       the folder to work in, made on first use

Keys: Q quit, ENTER redraw, W traces, B buffer size, G graticule,
  + - window width, , . [ ] Home End move the window,
  Left Right time per sample, Up Down volts, A port, C host clock,
  T trigger, M STOP/START, O one shot, U update, R retrieve, D data logging,
  L load, S save, E export, F list, P print;
  in the window Alt+Enter full screen, F12 a screenshot.

Files: GORVFENK.CFG (the settings), NAME.DSC and NAME.WAV (waveforms),
  NAME.ASC (exports), LPT1.PRN..LPT3.PRN (printer jobs), FENKnnnn.PNG
  (screenshots): in the current folder, or in FENK_HOME_FOLDER when it is
  set (~/FENK when fenk is started from the desktop menu).

Exit status: 0 after Q, 1 when the window cannot be opened, 2 for a bad
setting or key script, 3 for a headless run that ran out of keys.

More in fenk(1).
)";
}

}  // namespace fenk::app
