// SPDX-License-Identifier: GPL-3.0-or-later
// What a program started with its standard descriptors closed finds on them: it is
// started reading a FIFO, and while it waits there for its input the targets of its
// descriptors 0, 1 and 2 are looked up in /proc. Before the program opens /dev/null on
// them, the FIFO (or a file of its own) shows up among them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "support/program_run.h"

namespace fenk::test {

struct ClosedStreamsRun {
  std::array<std::string, 3> streams;  // the targets of descriptors 0, 1 and 2
  ProgramRun run;
};

// Starts `launch` with descriptors 0-2 closed; it must open `fifo` (made here) for
// reading. Once it has, the FIFO is given `input` and closed.
inline ClosedStreamsRun runWithClosedStreams(Launch launch, const std::filesystem::path& fifo,
                                             const std::string& input) {
  ClosedStreamsRun result;
  ::mkfifo(fifo.c_str(), 0600);
  launch.closedStreams = {0, 1, 2};
  RunningProgram program(launch);
  const int fd = ::open(fifo.c_str(), O_WRONLY);  // returns once the program has opened it
  const std::string fds = "/proc/" + std::to_string(program.pid()) + "/fd/";
  for (int tries = 0; tries < 200; ++tries) {
    bool opened = false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fds, ec))
      opened = opened || std::filesystem::read_symlink(e.path(), ec) == fifo;
    if (opened) break;
    ::usleep(10000);
  }
  for (int k = 0; k < 3; ++k) {
    std::error_code ec;
    result.streams[static_cast<std::size_t>(k)] =
        std::filesystem::read_symlink(fds + std::to_string(k), ec).string();
  }
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(fd, input.data(), input.size());
    ::close(fd);
  }
  result.run = program.finish();
  return result;
}

}  // namespace fenk::test
