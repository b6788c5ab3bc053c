// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII export: NAME.ASC, one line per sample of the active channel, its low 8 bits
// as numberText (a space and the digits) and CR LF.
//
// Mended: an existing file of the name is no longer deleted first. The export is a
// staged save (staged_save.h): ESC or a failure leaves the old file untouched.
#include "files/ascii_export.h"

#include <array>

#include "console/message_line.h"
#include "files/staged_save.h"
#include "state/number_text.h"

namespace fenk::files {

namespace {

constexpr int kPollEvery = 150;

}  // namespace

void exportAscii(state::ScopeState& s, platform::Platform& io) {
  auto& files = io.files;
  const std::string name =
      console::askLine(s, io, "Enter filename to save ASCII data to (no .EXT) : ", 8);
  if (name.empty()) return;
  console::showMessage(s, io, "Saving Waveform in ASCII format...");

  files.openFile(name + ".ASC", platform::FileMode::Output, platform::Replace::Staged);
  s.errorFlag = state::kFalse;
  int poll = 0;
  // numberText of every byte value, made once per export.
  std::array<std::string, 256> lineTexts;
  for (int v = 0; v < 256; ++v) lineTexts[static_cast<std::size_t>(v)] = state::numberText(v);
  const state::SampleBuffer& samples = state::activeSamples(s);
  const int last = state::lastSampleIndex(s);
  for (int k = 0; k <= last; ++k) {
    files.writeTextLine(
        lineTexts[static_cast<std::size_t>(samples[static_cast<std::size_t>(k)] & 255)]);
    if (s.errorFlag != state::kFalse || escapeEndsSave(s, io, poll, kPollEvery)) break;
  }
  files.closeFiles();
  finishStagedSave(s, files);
  io.speaker.beep();
  if (s.errorFlag != state::kFalse) {
    console::showMessage(s, io, "ERROR while saving ASCII file. Press any key...");
  } else {
    console::showMessage(s, io, name + ".ASC" + " saved OK. " + "Press any key...");
  }
  io.keys.waitKey();
  console::showMessage(s, io, "");
}

}  // namespace fenk::files
