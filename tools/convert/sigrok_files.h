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

#include "input_selection.h"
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

// One channel of a file libsigrok reads.
struct SigrokChannel {
  Analog analog;                       // volts at the file's rate
  std::string name;                    // the channel's name
  std::optional<std::string> fenkDsc;  // the fenk member of a session written here
  std::optional<std::string> title;    // a description the file carries, UTF-8
};

// `path` as a session file (`session`), or through an input module: `format` names it
// as sigrok-cli's -I does ("wav", "raw_analog:samplerate=48000:format=S16_LE"); empty
// lets libsigrok find the module by the file's contents. The channel `choices` names
// is taken (by number among the analog channels, or among the logic ones when there
// is no analog one; by name of either kind), the first analog one without a choice,
// else the first logic one; a logic channel's levels 0 and 1 become counts 0 and 255.
// Of it the part chosen is read, and no more of the file than that needs.
// analog.channels tells how many channels of its kind the file has. nullopt with
// `error` when there is no such channel or the part is empty; warnings for a part cut.
std::optional<SigrokChannel> readSigrok(const std::string& path, bool session,
                                        const std::string& format, const InputChoices& choices,
                                        std::string& error, std::vector<std::string>& warnings);

}  // namespace fenk::convert
