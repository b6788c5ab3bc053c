// SPDX-License-Identifier: GPL-3.0-or-later
// The screenshots the window writes on F12: FENK0000.PNG, FENK0001.PNG, … Each is
// written whole under a free name through the staged save (storage/staging.h), so that a full
// disk or a kill leaves no part of one, and never over a file that is there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace fenk::platform {

// The first name FENKnnnn.PNG that no file in `dir` has, in any case of its letters;
// none when all ten thousand are taken or the folder cannot be read.
std::optional<std::string> nextShotName(const std::filesystem::path& dir);

class HostFiles;

// Writes the 640 × 350 page `pixels` as the next free FENKnnnn.PNG in `dir` through
// `host`. Empty when it stands; otherwise why not, for a line on standard error.
std::string writeScreenshot(HostFiles& host, const std::filesystem::path& dir,
                            const std::uint8_t* pixels);

}  // namespace fenk::platform
