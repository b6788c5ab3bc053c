// SPDX-License-Identifier: GPL-3.0-or-later
// The print dialog and page header. The prompts take their keys exactly as typed (no
// upper-casing); a key outside the offered choices gives the default of its prompt,
// except at the port prompt, where it ends the dialog before anything is drawn.
#include "print/print_dialog.h"

#include <cstdint>
#include <string>

#include "console/message_line.h"
#include "console/screen_layout.h"
#include "platform/key_codes.h"
#include "print/escp_bitimage_dump.h"
#include "print/pcl_raster_dump.h"
#include "state/number_text.h"

namespace fenk::print {

namespace {

// Asks for printer and port on the message line, stamps date and time into the last text row of
// the dumped area, runs the matching dump and then restores the screen. Nothing is drawn outside
// the message line until the port is known, so both early exits only have to clear that line. The
// output object and the trap's failure count link the dialog to the dump drivers.
constexpr int kHeaderRow = 35;

void eraseHeaderRow(state::ScopeState& s, platform::Platform& io) {
  io.screen.setTextColour(s.colours.keyColour);
  io.screen.moveCursor(kHeaderRow, 1);
  io.screen.printText(console::kBlankRow);
}

}  // namespace

std::string headerDate(std::string_view d) {
  // d is ‹mm-dd-yyyy›: day and "-" are characters 4 … 6, "-" and year 6 … 10.
  if (d.size() < 10) return std::string(d);
  const int month = (d[0] - '0') * 10 + (d[1] - '0');
  std::string name = "???";
  // Month 12 starts at offset 33, giving DEC; a month such as 00 or 13 keeps the question marks.
  if (month >= 1 && month <= 12)
    name = std::string(monthNames.substr(static_cast<std::size_t>(3 * month - 3), 3));
  return std::string(d.substr(3, 3)) + name + std::string(d.substr(5, 5));
}

std::string printoutNotice(std::string_view portName, std::string_view route,
                           std::string_view folder) {
  const std::string what = std::string(portName) + " printout ";
  if (!route.empty() && route[0] == '|')
    return what + "piped to " + platform::shownValue(route.substr(1));
  if (route.rfind("/dev/", 0) == 0) return what + "sent to " + platform::shownValue(route);
  std::string path(route);
  // A relative route is joined to the folder with exactly one slash: folder "/" and LPT1.PRN give
  // /LPT1.PRN.
  if (path.empty() || path[0] != '/')
    path = std::string(folder) + (folder.empty() || folder.back() == '/' ? "" : "/") + path;
  return what + "added to " + platform::shownValue(path);
}

void printScreen(state::ScopeState& s, platform::Platform& io) {
  ChannelOutput out(io.files);
  printScreen(s, io, out);
}

void printScreen(state::ScopeState& s, platform::Platform& io, DumpOutput& out) {
  console::showMessage(
      s, io, "Select printer type : (1)-HP LaserJet/DeskJet    (2)-IBM/EPSON     ESC-Exit");
  const std::string printerType = io.keys.waitKey();
  if (printerType == platform::kKeyEsc) {
    console::showMessage(s, io, "");
    return;
  }
  // Any key but 1 and ESC selects the Epson dump, which uses neither dpi nor rowGap.
  const bool laserJet = printerType == "1";
  int dpi = 150;
  state::Flag rowGap = state::kTrue;
  if (laserJet) {
    console::showMessage(s, io,
                         "Select print resolution in DPI : (1)-75  (2)-100  (3)-150  (4)-300");
    const std::string key = io.keys.waitKey();
    // ESC does not leave the dialog here; like any unlisted key it gives 150.
    dpi = key == "1" ? 75 : key == "2" ? 100 : key == "4" ? 300 : 150;
    console::showMessage(s, io, "Compressed printout (Y/N) ?");
    const std::string answer = io.keys.waitKey();
    rowGap = (answer == "Y" || answer == "y") ? state::kFalse : state::kTrue;
  }
  console::showMessage(s, io,
                       "Dump screen to which port : (1)-LPT1   (2)-LPT2   (3)-LPT3   ESC-Exit");
  const std::string port = io.keys.waitKey();
  if (port != "1" && port != "2" && port != "3") {
    console::showMessage(s, io, "");
    return;
  }
  const std::string portName = "LPT" + port;

  // The header must be on screen before the dump starts, because the drivers read the page's
  // pixels and row 35 covers the last eight of their 280 pixel rows.
  eraseHeaderRow(s, io);
  io.screen.moveCursor(kHeaderRow, 10);
  io.screen.printLine("DATE :" + headerDate(io.clock.dateText()));
  io.screen.moveCursor(kHeaderRow, 40);
  io.screen.printText("TIME : " + io.clock.timeText());

  // numberText puts a space before a non-negative number, so "at" needs none of its own: 150 gives
  // "at 150".
  const std::string description =
      laserJet ? "HP LaserJet at" + state::numberText(dpi) + " DPI resolution..."
               : std::string("EPSON/IBM Compatible...");
  console::showMessage(s, io, "Printing to " + description);

  // The count is compared instead of errorFlag, which printLaserJet clears before it returns even
  // when a write failed.
  const std::uint64_t failuresBefore = io.trap.failureCount();
  if (laserJet)
    printLaserJet(s, io, out, dpi, portName, rowGap);
  else
    printEpson(s, io, out, portName);

  out.closeFiles();
  // A dump cut short with ESC is no failure, so it still gets the notice.
  if (io.trap.failureCount() == failuresBefore)
    io.showNotice(
        printoutNotice(portName, io.printers.routeOf(port[0] - '0'), io.files.currentFolder()));
  io.speaker.beep();
  eraseHeaderRow(s, io);
  console::drawMenuPanel(s, io);
  console::showMessage(s, io, "");
}

}  // namespace fenk::print
