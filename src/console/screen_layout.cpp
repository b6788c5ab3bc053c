// SPDX-License-Identifier: GPL-3.0-or-later
// The screen frame, banner, menu panel and status labels.
//
//   region          outline (inclusive)   colour
//   plot frame      (0,0)–(501,257)       frameColour
//   banner box      (505,0)–(639,40)      frameColour    text rows 2 … 5
//   channel-1 box   (505,43)–(639,89)     keyColour      text rows 7 … 11
//   channel-2 box   (505,92)–(639,138)    accentColour   text rows 13 … 17
//   status box      (505,141)–(639,270)   frameColour    text rows 19 … 33
//   menu panel      text rows 35 … 41, no outline
#include "console/screen_layout.h"

#include <string>

namespace fenk::console {

namespace {

struct TextAt {
  int row;
  int column;
  const char* text;
};

// The maker notice is this edition's own: two lines of exactly 15 characters.
constexpr TextAt kBanner[] = {
    {2, 67, "PC-FENK Mk2"},
    {3, 66, "DEMO Ver 3.3a"},
    {4, 65, "FENK for Linux "},
    {5, 65, "Rebuild Ed. 1.0"},
};

// An entry is in two parts because each has its own colour; rest needs no column since it is
// printed where hotKey leaves the cursor.
struct MenuEntry {
  int row;
  int column;
  const char* hotKey;
  const char* rest;
};

// An entry has to end before the next column of the panel begins: the longest ones at column 18
// take 17 characters and end at 34, before column 40. " Fine window scroll" behind "<>" takes 21
// from column 60 and ends exactly at 80.
const MenuEntry kMenu[] = {
    {35, 2, "U", "pdate Mode"},
    {36, 2, "O", "ne shot"},
    {37, 2, "D", "ata logging"},
    {38, 2, "L", "oad file"},
    {39, 2, "S", "ave file"},
    {40, 2, "F", "iles"},
    {41, 2, "Q", "uit"},
    {35, 18, "R", "etrieve data"},
    {36, 18, "B", "uffer size"},
    {37, 18, "A", "ddress select"},
    {38, 18, "W", "aveform"},
    {39, 18, "T", "rigger HOST/FENK"},
    {40, 18, "G", "raticule  ON/OFF"},
    {41, 18, "M", "ode START/STOP"},
    {35, 40, "C", "lock (host) rate"},
    {36, 40, "P", "rint display"},
    {37, 40, "E", "xport to ASCII"},
    {35, 60, "[]", " Scroll window"},
    {36, 60, "<>", " Fine window scroll"},
    {37, 60, "+-", " Expand/Zoom window"},
    {38, 60, "Hm/End", " Window limits"},
    {39, 60, "\x18\x19", " Vert.Range"},   // arrow up, arrow down
    {40, 60, "\x1B\x1A", " Time/Sample"},  // arrow left, arrow right
    {41, 60, "ENTER", "- Redraw window"},
};

// drawStatusPanel and drawTimeLabels write the values on these same rows, so a label moved here
// has to move there too. The longest labels have 10 characters and end at column 74; their values
// start at column 75 or 76.
constexpr TextAt kStatusLabels[] = {
    {8, 65, "FS Vt:"},      {14, 65, "FS Vt:"},     {9, 65, "T/Smp:"},      {15, 65, "T/Smp:"},
    {10, 65, "V/Div:"},     {16, 65, "V/Div:"},     {11, 65, "T/Div:"},     {17, 65, "T/Div:"},
    {19, 65, "Start:"},     {21, 65, "Trace:"},     {23, 65, "#Samples:"},  {25, 65, "Buff.Size:"},
    {27, 65, "Trig Mode:"}, {29, 65, "Trig from:"}, {31, 65, "Port Addr:"}, {33, 65, "Host Clk:"},
};

void printAt(platform::Screen& scr, const TextAt& t) {
  scr.moveCursor(t.row, t.column);
  scr.printText(t.text);
}

}  // namespace

void drawScreenFrame(state::ScopeState& s, platform::Platform& io) {
  auto& scr = io.screen;
  scr.setTextColour(s.colours.normalColour);
  scr.setTextGrid(43);
  // What stood on the page being drawn into is lost here, so drawMenuPanel has to come after this
  // function.
  scr.clearScreen();
  for (int page = 0; page <= 1; ++page) {
    // The first argument is the page drawn into, the second the page shown; with the second kept
    // at 0, page 1 is filled out of sight.
    scr.setScreenPages(page, 0);
    scr.drawBox(0, 0, 501, 257, s.colours.frameColour);
    scr.drawBox(505, 0, 639, 40, s.colours.frameColour);
    scr.drawBox(505, 43, 639, 89, s.colours.keyColour);
    scr.drawBox(505, 92, 639, 138, s.colours.accentColour);
    scr.drawBox(505, 141, 639, 270, s.colours.frameColour);
    scr.setTextColour(s.colours.accentColour);
    for (const auto& line : kBanner) printAt(scr, line);
  }
  scr.setScreenPages(0, 0);
}

void drawMenuPanel(state::ScopeState& s, platform::Platform& io) {
  auto& scr = io.screen;
  for (int page = 0; page <= 1; ++page) {
    scr.setScreenPages(page, 0);
    for (const auto& entry : kMenu) {
      scr.moveCursor(entry.row, entry.column);
      // The colour is set again for each entry because the one before it left normalColour in
      // force.
      scr.setTextColour(s.colours.keyColour);
      scr.printText(entry.hotKey);
      scr.setTextColour(s.colours.normalColour);
      scr.printText(entry.rest);
    }
    // These two stay out of kStatusLabels because their colour differs. They end at column 69,
    // clear of the ACTIVE mark that drawStatusPanel writes from column 71.
    scr.setTextColour(s.colours.alertColour);
    printAt(scr, {7, 65, "CH1 :"});
    printAt(scr, {13, 65, "CH2 :"});
    scr.setTextColour(s.colours.labelColour);
    for (const auto& label : kStatusLabels) printAt(scr, label);
  }
  scr.setScreenPages(0, 0);
}

}  // namespace fenk::console
