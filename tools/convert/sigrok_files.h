// SPDX-License-Identifier: GPL-3.0-or-later
// sigrok sessions (.sr) and the other formats libsigrok reads, through libsigrok.
//
// A session written here holds one analog channel per pair, named CH1 and CH2, in
// volts (signal_scaling.h), at the rate of the first pair's time per sample in whole
// hertz. Beside libsigrok's own members the archive holds, for each channel n, a
// member "fenk-n.dsc" with the description file fenk would write for that pair, so
// that a session read back into a pair gets its description and settings again;
// sigrok's programs do not look at it.
//
// Without libsigrok (FENK_CONVERT_SIGROK off at build time) every call fails with a
// message that says so.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pair_files.h"
#include "signal_scaling.h"

namespace fenk::convert {

// True when this build reads and writes through libsigrok.
bool haveSigrok();
// "libsigrok 0.5.2", or a note that the build has none.
std::string sigrokVersion();

// Writes the pairs (one or two, of one time per sample) as a session at `path`.
// False with `error` set when it cannot; warnings when the rate is not whole.
bool writeSession(const std::string& path, const std::vector<const Pair*>& pairs,
                  std::string& error, std::vector<std::string>& warnings);

// One analog channel of a file libsigrok reads.
struct SigrokChannel {
  Analog analog;                       // volts at the file's rate
  std::string name;                    // the channel's name
  std::optional<std::string> fenkDsc;  // the fenk member of a session written here
  std::optional<std::string> title;    // a description the file carries, UTF-8
};

// `path` as a session file (`session`), or through an input module: `format` names it
// as sigrok-cli's -I does ("wav", "raw_analog:samplerate=48000:format=S16_LE"); empty
// lets libsigrok find the module by the file's contents. The `channel`-th analog
// channel (from 1) is taken, the first without one; analog.channels tells how many the
// file has. nullopt with `error` when there is no such channel.
std::optional<SigrokChannel> readSigrok(const std::string& path, bool session,
                                        const std::string& format,
                                        std::optional<std::size_t> channel, std::string& error);

}  // namespace fenk::convert
