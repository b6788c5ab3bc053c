// SPDX-License-Identifier: GPL-3.0-or-later
// The error numbers: every failure a platform operation hands to the trap, by name,
// and the text the main error trap shows for each number that has one. A number
// without a text here is shown as "#" followed by its numberText ("# 62").
#pragma once

#include <array>
#include <string_view>

namespace fenk::platform {

namespace err {
inline constexpr int kBadArgument = 5;        // a screen or sound operation refused its argument
inline constexpr int kOutOfMemory = 7;        // out of memory
inline constexpr int kDeviceTimeout = 24;     // a printer that is not there or does not answer
inline constexpr int kDeviceFault = 25;       // a printer that reports a fault
inline constexpr int kOutOfPaper = 27;        // a printer out of paper, a full device
inline constexpr int kBadFileNumber = 52;     // a read or write on a channel that is not open
inline constexpr int kFileNotFound = 53;      // no such file; a listing that matches nothing
inline constexpr int kBadFileMode = 54;       // an operation the channel's mode does not allow
inline constexpr int kFileAlreadyOpen = 55;   // an open while the channel is open
inline constexpr int kDeviceIoError = 57;     // any other device or disk failure
inline constexpr int kDiskFull = 61;          // fewer bytes written than asked
inline constexpr int kInputPastEnd = 62;      // a read past the end of a text file
inline constexpr int kBadRecordNumber = 63;   // a byte position below 1
inline constexpr int kBadFileName = 64;       // a name the file system cannot take
inline constexpr int kTooManyFiles = 67;      // the host has no file descriptor left
inline constexpr int kPermissionDenied = 70;  // write-protected or not permitted
inline constexpr int kDiskNotReady = 71;      // a device or medium that is not there
inline constexpr int kDiskMediaError = 72;    // a medium that cannot be read
inline constexpr int kPathFileAccess = 75;    // a file or folder the operation may not touch
inline constexpr int kPathNotFound = 76;      // a folder part of the name that is missing
}  // namespace err

struct ErrorText {
  int number;
  std::string_view text;
};

// The texts of the main error trap, by number.
inline constexpr std::array<ErrorText, 15> kErrorTexts = {{
    {err::kOutOfMemory, "Out of memory"},
    {err::kDeviceTimeout, "Printer fault"},
    {err::kDeviceFault, "Printer fault"},
    {err::kOutOfPaper, "Out of paper"},
    {err::kBadFileNumber, "Bad file name"},
    {err::kFileNotFound, ".WAV file not found"},
    {err::kBadFileMode, "Bad file mode"},
    {err::kDeviceIoError, "Device I/O error"},
    {err::kDiskFull, "Disk full"},
    {err::kBadFileName, "Bad file name"},
    {err::kPermissionDenied, "Disk is write protected"},
    {err::kDiskNotReady, "Disk not ready"},
    {err::kDiskMediaError, "Disk media error"},
    {err::kPathFileAccess, "Path/File access error"},
    {err::kPathNotFound, "Path not found"},
}};

}  // namespace fenk::platform
