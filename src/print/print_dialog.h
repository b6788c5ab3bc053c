// SPDX-License-Identifier: GPL-3.0-or-later
// The print dialog (the P command): printer type, resolution and compression for the
// LaserJet, and port prompts on the message line; the page header with date and time
// in text row 35; the dump of text rows 1 … 35 of page 0; then row 35 erased, the menu
// redrawn and the message line cleared.
#pragma once

#include "platform/platform.h"
#include "print/dump_output.h"
#include "state/scope_state.h"

namespace fenk::print {

// The month abbreviations of the page header, January first.
inline constexpr std::string_view monthNames = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// The date of the page header, ‹21-DEC-2026›, from a dateText ‹12-21-2026›.
std::string headerDate(std::string_view dateText);

// The notice that tells where a printout on `portName` went by its printer route
// (printer_routes.h): ‹LPT1 printout added to /home/u/FENK/LPT1.PRN›, a file's path made
// whole from `folder`; ‹… sent to /dev/usb/lp0›; ‹… piped to lp -d office›.
std::string printoutNotice(std::string_view portName, std::string_view route,
                           std::string_view folder);

// After a dump that nothing failed in, tells where it went (Platform::showNotice).
void printScreen(state::ScopeState& s, platform::Platform& io);
// The same, with the dump sent to `out` instead of the file channel.
void printScreen(state::ScopeState& s, platform::Platform& io, DumpOutput& out);

}  // namespace fenk::print
