// SPDX-License-Identifier: GPL-3.0-or-later
// Waveform files: the description file NAME.DSC (description_file.h: the description
// and five settings, one per line) and the sample file NAME.WAV (one byte per sample, N + 2 bytes
// for bufferLast N), written from and read into the active channel.
//
// Mended:
//   - A save no longer deletes the old pair first: both files go through one staged
//     save (staged_save.h), so ESC or a failure leaves the old pair untouched.
//   - A failure while the description file is written makes the save end with
//     "ERROR while saving file. ", not only a failure while the samples are written.
//   - The description is read back as the whole of line 1, so one with a comma, a
//     leading double quote or leading and trailing blanks reloads exactly, and every
//     setting comes from its own line. Files are written as before.
//   - bufferLast read above 32766 becomes 32766.
//   - A description too long for the message line (written by another program: the
//     editor takes no more than fits) is shown cut to fit it, instead of failing with
//     error 5 after a load that went well.
#include "files/waveform_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "console/message_line.h"
#include "files/description_file.h"
#include "files/staged_save.h"
#include "platform/diagnostics.h"
#include "platform/key_codes.h"
#include "platform/storage/dos_names.h"

namespace fenk::files {

namespace {

constexpr const char* kPressAnyKey = "Press any key...";
constexpr int kPollEvery = 250;

// "Description : " and the description, cut to the longest text that the message line
// shows centred within its 80 columns.
std::string descriptionMessage(const std::string& description) {
  std::string text = "Description : " + description;
  std::size_t fits = 80;
  while (console::centringColumn(fits) < 1) --fits;
  if (text.size() > fits) text.resize(fits);
  return text;
}

// Kept: a sample file that is RIFF audio (a sound program's NAME.WAV found in place
// of the pair's own, which has no header) loads byte for byte as samples, as the old
// program loaded it; a line on standard error says what it is.
void reportRiffAudio(const std::string& name, const std::uint8_t* head) {
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return;
  platform::reportToStandardError(std::string(program_invocation_short_name) + ": " +
                                  platform::shownValue(platform::resolveDosName(name).path) +
                                  " is RIFF audio, not a pair's sample file: its bytes, header "
                                  "and all, are loaded as samples");
}

}  // namespace

void saveWaveform(state::ScopeState& s, platform::Platform& io) {
  const std::string name =
      console::askLine(s, io, "Enter filename to save to (8 chars only, no extension) : ", 8);
  if (name.empty()) return;
  const std::string description = console::askLine(s, io, "Description : ", 60);
  if (description.empty()) return;
  console::showMessage(s, io, "Saving Waveform...");
  writeWaveformPair(s, io, name, description);
  io.speaker.beep();
  if (s.errorFlag != state::kFalse) {
    console::showMessage(s, io, std::string("ERROR while saving file. ") + kPressAnyKey);
  } else {
    console::showMessage(s, io, std::string("File saved OK. ") + kPressAnyKey);
  }
  io.keys.waitKey();
  console::showMessage(s, io, "");
}

void writeWaveformPair(state::ScopeState& s, platform::Platform& io, const std::string& name,
                       const std::string& description) {
  auto& files = io.files;
  s.errorFlag = state::kFalse;
  files.openFile(name + ".DSC", platform::FileMode::Output, platform::Replace::Staged);
  writeDescription(files, {description, s.graticuleOn, s.current});
  files.closeFiles();
  const bool descriptionFailed = s.errorFlag != state::kFalse;

  files.openFile(name + ".WAV", platform::FileMode::Binary, platform::Replace::Staged);
  s.errorFlag = state::kFalse;
  int poll = 0;
  const state::SampleBuffer& samples = state::activeSamples(s);
  const int last = state::lastSampleIndex(s);
  // Sample k as the word at position k + 1, a poll's worth of words at a time: the
  // keyboard is read after every 250th sample.
  for (int k = 0; k <= last;) {
    const int count = std::min(kPollEvery - poll, last + 1 - k);
    files.writeWordsAt(k + 1, std::span(samples).subspan(static_cast<std::size_t>(k),
                                                         static_cast<std::size_t>(count)));
    k += count;
    poll += count - 1;
    if (s.errorFlag != state::kFalse || escapeEndsSave(s, io, poll, kPollEvery)) break;
  }
  files.closeFiles();
  if (descriptionFailed) s.errorFlag = state::kTrue;
  finishStagedSave(s, files);
}

void loadWaveform(state::ScopeState& s, platform::Platform& io) {
  std::string name;
  console::showMessage(s, io, "Enter filename to load : ");
  console::editLine(s, io, 8, name);
  if (name.empty()) return;
  s.errorFlag = state::kFalse;
  console::showMessage(s, io, "Loading Waveform...");
  std::string description;
  const PairRead read = readWaveformPair(s, io, name, description);
  if (read == PairRead::NoDescription) {
    console::showMessage(s, io, std::string("File not found. ") + kPressAnyKey);
    io.speaker.beep();
    io.keys.waitKey();
    return;
  }
  if (read != PairRead::Samples) return;
  io.speaker.beep();
  console::showMessage(s, io, descriptionMessage(description));
  io.keys.waitKey();
  console::showMessage(s, io, "");
}

PairRead readWaveformPair(state::ScopeState& s, platform::Platform& io, const std::string& name,
                          std::string& description) {
  auto& files = io.files;
  if (!files.fileExists(name + ".DSC")) return PairRead::NoDescription;
  files.openFile(name + ".DSC", platform::FileMode::Input);
  if (s.errorFlag != state::kFalse) {
    files.closeFiles();
    return PairRead::Failed;
  }
  WaveformDescription dsc{description, s.graticuleOn, s.current};
  readDescription(files, dsc);
  files.closeFiles();
  description = std::move(dsc.description);
  s.graticuleOn = dsc.graticuleOn;
  s.current = dsc.settings;

  s.errorFlag = state::kFalse;
  if (!files.fileExists(name + ".WAV")) return PairRead::NoSamples;
  files.openFile(name + ".WAV", platform::FileMode::Binary);
  if (s.errorFlag != state::kFalse) {
    files.closeFiles();
    return PairRead::Failed;
  }
  s.errorFlag = state::kFalse;
  state::clearActiveSamples(s);
  state::SampleBuffer& samples = state::activeSamples(s);
  const int last = state::lastSampleIndex(s);
  // Sample k is the low byte of the word at byte position k + 1, that is the byte at
  // offset k. The file ends inside that word when it holds fewer than k + 2 bytes; the
  // sample is stored before the load stops. The bytes are read at once, with the byte
  // after the last sample for the end test; the keyboard is read after every 250th
  // sample.
  std::array<std::uint8_t, state::kSampleCells + 1> bytes;
  const std::size_t fileHeld = files.readBytesAt(
      1, std::span<std::uint8_t>(bytes.data(), static_cast<std::size_t>(last) + 2));
  if (fileHeld >= 12) reportRiffAudio(name + ".WAV", bytes.data());
  for (int k = 0; k <= last && s.errorFlag == state::kFalse; ++k) {
    const auto at = static_cast<std::size_t>(k);
    samples[at] = bytes[at];
    if (fileHeld < at + 2) break;
    if ((k + 1) % kPollEvery == 0 && io.keys.readKey() == platform::kKeyEsc) break;
  }
  files.closeFiles();
  return PairRead::Samples;
}

}  // namespace fenk::files
