// SPDX-License-Identifier: GPL-3.0-or-later
// --help, --version, --open and --desktop: what they recognise and what they print.
#include "app/options.h"

#include "platform/key_codes.h"
#include "platform/settings.h"
#include "platform/storage/host_names.h"

namespace fenk::app {

namespace {

// How many characters L's prompt takes.
constexpr std::size_t kNameCharacters = 8;

// Only the letters a to z of the name are raised, so the extension must be passed in upper case,
// with its point. The size test keeps the index from wrapping below zero. A name that is nothing
// but the extension matches too, and pairToOpen then refuses it as empty.
bool endsWithExtension(const std::string& name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = name[name.size() - extension.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != extension[i]) return false;
  }
  return true;
}

}  // namespace

CommandOption commandOption(const std::vector<std::string>& words) {
  // The order of the words decides, not that of the tests: "--version --help" gives version.
  for (const std::string& w : words) {
    if (w == "--help" || w == "-h") return CommandOption::help;
    if (w == "--version" || w == "-V") return CommandOption::version;
    if (w == "--port-check") return CommandOption::portCheck;
  }
  // --open and --desktop end up here as well; parseStartOptions deals with those.
  return CommandOption::none;
}

bool parseStartOptions(const std::vector<std::string>& words, StartOptions& options,
                       std::string& problem) {
  options = StartOptions{};
  // A filled openPath is the mark that a pair has been named, shared by --open and --desktop, so
  // "--open A --desktop /x/B" is refused.
  const auto takePath = [&](const std::string& path) {
    if (!options.openPath.empty()) {
      problem = "a pair to open is named twice";
      return false;
    }
    options.openPath = path;
    return true;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--open" || w.rfind("--open=", 0) == 0) {
      std::string path;
      // "--open=" is 7 characters long. With nothing behind the sign, the next word is the name,
      // just as after a plain "--open", and the ++i below keeps that word out of dosWords.
      if (w.size() > 7) {
        path = w.substr(7);
      } else if (i + 1 < words.size()) {
        path = words[++i];
      }
      if (path.empty()) {
        problem = "option '--open' needs the name of a pair";
        return false;
      }
      if (!takePath(path)) return false;
    } else if (w == "--desktop") {
      options.desktop = true;
      // The index moves on only once the next word is known to hold a '/'. In "--desktop M" the M
      // is left for the next round, which puts it in dosWords.
      if (i + 1 < words.size() && words[i + 1].find('/') != std::string::npos &&
          !takePath(words[++i]))
        return false;
    } else {
      options.dosWords.push_back(w);
    }
  }
  return true;
}

bool pairToOpen(const std::string& path, PairToOpen& pair, std::string& reason) {
  const std::size_t slash = path.rfind('/');
  // "a/b/C" gives "a/b". For "/C" the part before the slash would be empty, hence the case for the
  // root.
  pair.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // One extension at most is cut: "A.DSC.WAV" becomes "A.DSC".
  if (endsWithExtension(name, ".DSC") || endsWithExtension(name, ".WAV"))
    name.resize(name.size() - 4);
  // A UTF-8 name is typed as its code page 437 characters, which the program stores
  // under that same UTF-8 name; a name that code page 437 cannot spell is refused.
  const auto typed = platform::cp437NameOf(name);
  // This has to precede the length test: in code page 437 each character is one byte, so an
  // accented letter counts once and not as its two UTF-8 bytes.
  if (typed) name = *typed;
  pair.name = name;
  bool typable = true;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < ' ' || b == 0x7F || b == '\\' || (b >= 0x80 && !typed)) typable = false;
  }
  // The empty name is tested first because front() needs a character. The first reason that
  // applies is the one given.
  if (name.empty()) {
    reason = "no name of a pair";
  } else if (name.size() > kNameCharacters) {
    reason = "the name is longer than the 8 characters that L takes";
  } else if (name.front() == '.') {
    reason = "the name starts with a point";
  } else if (!typable) {
    reason = "the name has a character that L cannot be given";
  }
  // The result is read from reason, which is not cleared here, so the caller must pass it empty.
  // The pair is filled in either way.
  return reason.empty();
}

// Each byte becomes one key, which relies on pairToOpen having turned the name into code page 437:
// "AB" gives L, A, B and ENTER.
std::vector<std::string> keysToLoad(const PairToOpen& pair) {
  std::vector<std::string> keys{"L"};
  for (const char c : pair.name) keys.emplace_back(1, c);
  keys.emplace_back(platform::kKeyEnter);
  return keys;
}

std::string helpText() {
  return R"(Usage: fenk [M]
       fenk --open NAME [M]    start in NAME's folder with the pair NAME loaded
       fenk --desktop [FILE]   as the desktop starts it: in ~/FENK, or FILE opened
       fenk --help | -h        this text
       fenk --version | -V     the name, version and licence
       fenk --port-check       try the parallel ports and the adapter on them

fenk is the host program of the FENK, a two-channel storage oscilloscope
adapter on the parallel port. It runs in a window, or headless for scripts,
and is driven from the keyboard. A command line of M alone (either case)
selects the monochrome colour scheme; any other text, or none, the colours.
Every word that is not one of the options above is the program's own DOS
command line, unknown options included: they are not refused.
--open NAME (NAME, NAME.DSC or NAME.WAV) types L and the name at the start,
as you would: the description is shown until a key is pressed.

Settings, from the environment:
)" + platform::settingsHelp() +
         R"(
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
setting, key script or option, 3 for a headless run that ran out of keys.

More in fenk(1).
)";
}

}  // namespace fenk::app
