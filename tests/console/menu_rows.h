// SPDX-License-Identifier: GPL-3.0-or-later
// The menu panel's rows 35 … 41 as they read on the screen, shared by the tests that
// check a drawn screen.
#pragma once

#include <array>
#include <string>

namespace fenk::test {

inline const std::array<std::string, 7> kMenuRows = {
    " Update Mode     Retrieve data         Clock (host) rate   [] Scroll window",
    " One shot        Buffer size           Print display       <> Fine window scroll",
    " Data logging    Address select        Export to ASCII     +- Expand/Zoom window",
    " Load file       Waveform                                  Hm/End Window limits",
    " Save file       Trigger HOST/FENK                         \x18\x19 Vert.Range",
    " Files           Graticule  ON/OFF                         \x1B\x1A Time/Sample",
    " Quit            Mode START/STOP                           ENTER- Redraw window",
};

}  // namespace fenk::test
