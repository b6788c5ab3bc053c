// SPDX-License-Identifier: GPL-3.0-or-later
// The screen with pairs loaded, as a PNG.
#include "plot_picture.h"

#include <algorithm>

#include "adapter/port_lines.h"
#include "app/command_loop.h"
#include "console/message_line.h"
#include "console/screen_layout.h"
#include "console/status_panel.h"
#include "display/plot_frame.h"
#include "platform/screen/png_writer.h"
#include "platform/screen/screen_model.h"

namespace fenk::convert {

namespace {

// Rebuilds the program's state from one or two pairs, has the program's own drawing procedures
// paint it, and turns the resulting page into PNG bytes. drawLoadedScreen must run before
// screenPng, which encodes whatever page the tool's screen model currently shows.
void loadChannel(state::SampleBuffer& buffer, const Pair& pair) {
  // Clearing comes first so that a pair shorter than the buffer leaves zeros behind it and not
  // older samples; a longer one is cut to the buffer.
  std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
  std::copy_n(pair.samples.begin(), std::min(pair.samples.size(), buffer.size()), buffer.begin());
}

}  // namespace

void drawLoadedScreen(ToolPlatform& tool, const Pair& first, const Pair* second) {
  state::ScopeState& s = tool.state();
  platform::Platform& io = tool.io();
  // Starting from a fresh state keeps settings and samples that earlier work left in the tool from
  // showing in this picture.
  s = state::ScopeState{};
  s.activeChannel = 1;
  s.current = first.settings;
  s.graticuleOn = first.graticuleOn;
  s.ch1Settings = first.settings;
  s.ch2Settings = second ? second->settings : state::ChannelSettings{};
  s.dualTrace = second ? state::kTrue : state::kFalse;
  loadChannel(s.ch1Samples, first);
  if (second) loadChannel(s.ch2Samples, *second);
  adapter::addressPortRegisters(s);

  // The command loop's first screen, with its panels drawn once.
  console::drawScreenFrame(s, io);
  display::redrawPlot(s, io);
  console::drawMenuPanel(s, io);
  console::showMessage(s, io, "");
  console::drawStatusPanel(s, io);
  app::clampWindow(s);
  state::storeCurrentSettings(s);
  display::drawWindowBar(s, io);
  console::drawTimeLabels(s, io);
}

bool screenPng(ToolPlatform& tool, int scale, std::string& png) {
  const platform::ScreenModel& model = tool.io().screen.model();
  const std::uint8_t* page = model.pageData(model.shownPage());
  const int w = platform::kScreenWidth, h = platform::kScreenHeight;
  if (scale == 1) return platform::encodeIndexedPng(page, w, h, png);
  std::vector<std::uint8_t> big(static_cast<std::size_t>(w * scale) *
                                static_cast<std::size_t>(h * scale));
  // Integer division repeats each source pixel scale times both ways: at scale 2, columns 6 and 7
  // both read source column 3.
  for (int y = 0; y < h * scale; ++y)
    for (int x = 0; x < w * scale; ++x)
      big[static_cast<std::size_t>(y) * static_cast<std::size_t>(w * scale) +
          static_cast<std::size_t>(x)] = page[(y / scale) * w + x / scale];
  return platform::encodeIndexedPng(big.data(), w * scale, h * scale, png);
}

}  // namespace fenk::convert
