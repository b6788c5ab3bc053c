// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostics: the lines fenk writes on standard error, and the one form in which
// they show a value that came from outside (a setting, a key script, a path). A value
// shown so is always one line and never long, whatever bytes it holds.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fenk::platform {

// How many bytes of a value a message shows at most.
inline constexpr std::size_t kShownValueBytes = 80;

// The value as it stands in a message: well-formed UTF-8 characters as they are, every
// other byte that does not print (control codes, DEL, the C1 controls, bytes of no
// well-formed character) as \xNN, and a backslash as \\. A value longer than
// kShownValueBytes is cut after the last whole character within them, followed by
// "..." and its whole length: ‹abc... (10485760 bytes)›.
std::string shownValue(std::string_view value);
// The same in double quotes, a quote inside it as \": ‹"abc"›, ‹"abc"... (10485760 bytes)›.
std::string quotedValue(std::string_view value);

// Writes one line to standard error, after whatever standard output holds.
void reportToStandardError(const std::string& line);
// The same, unless this very line was written so before in this run.
void reportOnceToStandardError(const std::string& line);
// From now on hands every line reportToStandardError writes to `copy` as well (the
// start's failures for a message box, say); an empty function ends that.
void copyStandardErrorLines(std::function<void(const std::string&)> copy);

}  // namespace fenk::platform
