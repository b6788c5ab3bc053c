// SPDX-License-Identifier: GPL-3.0-or-later
// --version and the usage errors of the three commands.
#include "platform/command_texts.h"

namespace fenk::platform {

std::string versionText(std::string_view program, std::string_view more) {
  std::string text(program);
  if (program != "fenk") text += " (fenk)";
  // FENK_VERSION has to be a string literal, because the compiler joins it to the literals on
  // either side.
  text += " " FENK_VERSION "\n";
  text += more;
  text +=
      "Copyright (C) 2026 fenk maintainers\n"
      "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

// The result already ends in a newline, so passing it to reportToStandardError would leave a blank
// line.
std::string usageErrorText(std::string_view program, std::string_view problem) {
  std::string text(program);
  text += ": ";
  text += problem;
  text += "\nTry '";
  text += program;
  text += " --help' for more information.\n";
  return text;
}

}  // namespace fenk::platform
