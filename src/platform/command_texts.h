// SPDX-License-Identifier: GPL-3.0-or-later
// The wording that fenk and its companion commands (fenk-printview, fenk-convert)
// share: what --version prints and how a usage error is told.
#pragma once

#include <string>
#include <string_view>

namespace fenk::platform {

// --version of fenk and of its companion commands: "fenk 1.0", or "fenk-convert (fenk)
// 1.0" for another program, then `more` (lines of its own, each ending in a newline),
// the copyright and the licence.
std::string versionText(std::string_view program = "fenk", std::string_view more = "");

// A usage error of any of the three commands: "PROGRAM: PROBLEM" and where to read more.
std::string usageErrorText(std::string_view program, std::string_view problem);

}  // namespace fenk::platform
