// SPDX-License-Identifier: GPL-3.0-or-later
// What a sigrok session must be before libsigrok is given it: an archive of at most
// kMaxSessionMembers members whose metadata declares a reasonable device: at most
// kMaxSessionChannels channels of either kind, a unit size of 1 … 8 bytes and a sample
// rate libsigrok can read. libsigrok itself would set up every channel declared,
// however many. Its members may be of any length: libsigrok streams them in pieces,
// and the reading stops once the part wanted is complete.
#pragma once

#include <string>

namespace fenk::convert {

// False with the reason in `error` when the session at `path` is not such an archive.
// Without libsigrok in the build, true.
bool checkSession(const std::string& path, std::string& error);

// The checks of the metadata text alone (an INI text of [device n] sections).
bool checkSessionMetadata(const std::string& metadata, std::string& error);

}  // namespace fenk::convert
