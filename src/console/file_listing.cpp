// SPDX-License-Identifier: GPL-3.0-or-later
// The F command's listing of the current folder.
#include "console/file_listing.h"

#include <string>

#include "platform/storage/dos_names.h"

namespace fenk::console {

namespace {

// Each entry takes this many columns.
constexpr int kEntryWidth = 18;

}  // namespace

void printFileListing(platform::Platform& io, std::string_view pattern) {
  auto& screen = io.screen;
  screen.printLine(io.files.currentFolder());
  const auto listing = io.files.listFolder(pattern);
  if (!listing) return;
  for (const auto& entry : listing->entries) {
    screen.printText(platform::dosListingName(entry.name) + (entry.isFolder ? "<DIR> " : "      "));
    if (screen.cursorColumn() - 1 + kEntryWidth >= platform::kTextColumns) screen.printLine("");
  }
  screen.printLine("");
  screen.printLine(" " + std::to_string(listing->freeBytes) + " Bytes free");
}

}  // namespace fenk::console
