// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file GORVFENK.CFG: seven number lines (port address, graticule,
// trigger source and the four working channel settings), read at start-up over the
// start values and written at shut-down.
//
// Mended: the file is written as a staged save (staged_save.h), so a failure at
// shut-down keeps the previous settings instead of leaving a truncated file.
// Values read are kept in range: bufferLast above 32766
// becomes 32766, and a port address other than 888, 632 and 956 becomes 888, so a
// file can never steer port access to another I/O address.
#include "files/config_file.h"

#include "files/channel_record.h"
#include "files/staged_save.h"
#include "platform/ports/adapter_lines.h"

namespace fenk::files {

namespace {

constexpr const char* kConfigName = "GORVFENK.CFG";

}  // namespace

void loadConfiguration(state::ScopeState& s, platform::Platform& io) {
  state::applyStartValues(s);

  auto& files = io.files;
  // A port address read is taken only when it is one of the three bases; otherwise
  // the start value stays.
  std::int16_t portBase = s.portBase;
  if (files.fileExists(kConfigName)) {
    files.openFile(kConfigName, platform::FileMode::Input);
    files.readTextField(portBase);
    files.readTextField(s.graticuleOn);
    files.readTextField(s.hostTrigger);
    readChannelRecord(files, s.current);
    files.closeFiles();
  }
  state::boundBufferLast(s.current);
  if (platform::parallelPortIndex(portBase) >= 0) s.portBase = portBase;
  s.ch1Settings = s.current;
  s.ch2Settings = s.current;

  s.savedDataPort = io.ports.portIn(s.portBase);
  s.savedControlPort = io.ports.portIn(s.portBase + platform::kControlRegister);
}

bool writeConfiguration(state::ScopeState& s, platform::Platform& io) {
  auto& files = io.files;
  s.errorFlag = state::kFalse;
  files.openFile(kConfigName, platform::FileMode::Output, platform::Replace::Staged);
  if (s.errorFlag != state::kFalse) {
    files.discardStaged();
    return false;
  }
  files.writeTextLine(s.portBase);
  files.writeTextLine(s.graticuleOn);
  files.writeTextLine(s.hostTrigger);
  writeChannelRecord(files, s.current);
  files.closeFiles();
  finishStagedSave(s, files);
  return true;
}

void saveConfiguration(state::ScopeState& s, platform::Platform& io) {
  if (!writeConfiguration(s, io)) return;
  io.ports.portOut(s.portBase, s.savedDataPort);
  io.ports.portOut(s.portBase + platform::kControlRegister, s.savedControlPort);
}

}  // namespace fenk::files
