// Names for the screenshots the window writes on F12: FENK0000.PNG, FENK0001.PNG, …
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace fenk::platform {

// The first name FENKnnnn.PNG that no file in `dir` has, in any case of its letters;
// none when all ten thousand are taken or the folder cannot be read.
std::optional<std::string> nextShotName(const std::filesystem::path& dir);

}  // namespace fenk::platform
