// Screen services. (Being written.)
#include "platform/screen.h"

#include <cmath>
#include <ostream>

#include "platform/speaker.h"
#include "platform/trap.h"
#include "platform/video_backend.h"

namespace fenk::platform {

// Holds the text grid, viewport rows and cursor as numbers counted from 1, and passes printed text
// to an output stream only while graphics is closed. openGraphics and closeGraphics set the flag
// that printing tests. setTextGrid sets the row count that resetTextViewport returns to. Rounding
// follows the current floating-point mode, by default ties to even: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double x) { return static_cast<int>(std::nearbyint(x)); }

Screen::Screen(Trap& trap, VideoBackend& video, Speaker& speaker, const Font8x8& font,
               std::ostream& textOut)
    : trap_(trap), video_(video), speaker_(speaker), font_(font), textOut_(textOut) {}

void Screen::openGraphics() {
  if (!video_.openGraphics()) {
    // Comes before the flag is set, so text still reaches the stream when the backend refuses
    // graphics.
    trap_.fail(err::kBadArgument);
    return;
  }
  graphics_ = true;
}
void Screen::closeGraphics() {
  video_.closeGraphics();
  graphics_ = false;
}
void Screen::setTextGrid(int rows) { rows_ = rows; top_ = 1; bottom_ = rows; row_ = 1; column_ = 1; }
// The cursor goes to the viewport's first row: with rows 5 to 20 set, it lands on row 5, column 1.
void Screen::clearScreen() { model_.clearDrawPage(); row_ = top_; column_ = 1; }
void Screen::setTextViewport(int top, int bottom) { top_ = top; bottom_ = bottom; row_ = top; column_ = 1; }
void Screen::resetTextViewport() { setTextViewport(1, rows_); }
void Screen::clearTextViewport() {}
void Screen::moveCursor(int row, int column) { row_ = row; column_ = column; }
void Screen::printText(std::string_view text) {
  if (!graphics_) textOut_ << text;
}
void Screen::printLine(std::string_view text) {
  printText(text);
  if (!graphics_) textOut_ << '\n';
}
void Screen::printFormatted(std::string_view, double) {}
int Screen::cursorRow() { return row_; }
void Screen::setPixel(double, double, int) {}
void Screen::drawLine(double, double, double, double, int, std::uint16_t) {}
void Screen::drawLineFromPen(double, double, int, std::uint16_t) {}
void Screen::drawBox(double, double, double, double, int, std::uint16_t) {}
void Screen::fillBox(double, double, double, double, int) {}

}  // namespace fenk::platform
