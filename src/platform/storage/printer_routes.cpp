// SPDX-License-Identifier: GPL-3.0-or-later
// Printer routes: files appended job after job, devices opened for writing only, and
// commands that take the job on their standard input. Files, devices and the pipe's
// ends are reached through HostFiles; starting and waiting for the command, and the
// waits on a route, are process calls made here. Everything the operating system
// reports is turned into the program's failure numbers here.
#include "platform/storage/printer_routes.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/errors.h"
#include "platform/storage/host_files.h"
#include "platform/storage/staging.h"

extern char** environ;

namespace fenk::platform {

namespace {

// How long one wait on a route lasts before the quit watch is asked again.
constexpr int kWaitSlice_ms = 20;

constexpr const char* kLeftUnread = "the command ended before it had read the whole job";

}  // namespace

int printerFailure(int e) {
  switch (e) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return err::kOutOfPaper;
    case EIO:
      return err::kDeviceFault;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EBUSY:
    case EAGAIN:
    case ETIMEDOUT:
    case EHOSTDOWN:
      return err::kDeviceTimeout;
    default:
      return err::kDeviceIoError;
  }
}

struct PrinterDevices::Impl {
  int fd = -1;
  // A file route: the file the job is appended to, and the failure that broke the
  // job (0: none), which every later write of the job reports again without writing.
  AppendedFile file;
  bool toFile = false;
  int brokenBy = 0;
  // "|command": the command, and this program's own copy of its input pipe's read end,
  // which keeps the pipe, and the bytes in it, until the job has ended: what the
  // command left unread then is counted.
  pid_t child = -1;
  int readEnd = -1;
  bool childEnded = false;
  int childStatus = 0;
  bool unreadReported = false;
  bool quitReported = false;  // a write gave up its wait for a quit
  std::string device;         // the printer device open, for the port-held watch
  int lastErrno = 0;
  std::string lastReason;

  // The failure number of a host error, which is kept for failureErrno. A file that
  // cannot take the job is a full disk, as a save's is, and the job is taken back.
  int failed(int e) {
    lastErrno = e;
    lastReason.clear();
    if (!toFile) return printerFailure(e);
    file.takeBack();
    brokenBy = isDiskFull(e) ? err::kDiskFull : printerFailure(e);
    return brokenBy;
  }
  static bool isDiskFull(int e) {
#ifdef EDQUOT
    if (e == EDQUOT) return true;
#endif
    return e == ENOSPC || e == EFBIG;
  }
  int failedBecause(int number, std::string why) {
    lastErrno = 0;
    lastReason = std::move(why);
    return number;
  }

  // True once the command has ended (it is then reaped and its status kept).
  bool commandEnded() {
    if (child <= 0 || childEnded) return childEnded;
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(child, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == child || (r < 0 && errno == ECHILD)) {
      childEnded = true;
      childStatus = r == child ? status : 0;
    }
    return childEnded;
  }

  // Bytes in the command's input pipe that it did not read.
  int unreadBytes() const {
    int n = 0;
    return readEnd >= 0 && ::ioctl(readEnd, FIONREAD, &n) == 0 ? n : 0;
  }

  int commandLeftTheJob() {
    unreadReported = true;
    return failedBecause(err::kDeviceIoError, kLeftUnread);
  }
};

namespace {

// True when the path names a device rather than a file to append to: anything under
// /dev/, or an existing character device, block device or FIFO elsewhere.
bool isDevicePath(HostFiles& host, const std::string& path) {
  if (path.rfind("/dev/", 0) == 0) return true;
  struct stat st {};
  if (host.stat(path, st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode);
}

bool isFifo(HostFiles& host, const std::string& path) {
  struct stat st {};
  return host.stat(path, st) == 0 && S_ISFIFO(st.st_mode);
}

void sleepSlice() {
  ::poll(nullptr, 0, kWaitSlice_ms);
}

// Starts `/bin/sh -c command` with its standard input on a new pipe; the write end in
// `fd`, which does not block. The child gets the default SIGPIPE action even though we
// ignore it here; its standard output and error are this program's.
int startCommand(HostFiles& host, const std::string& command, PrinterDevices::Impl& p) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return p.failed(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    host.close(ends[0]);
    host.close(ends[1]);
    return p.failed(rc);
  }
  // A device that goes away must not end this program: a write then fails with EPIPE,
  // which is reported like any other failure.
  std::signal(SIGPIPE, SIG_IGN);
  host.setNonBlocking(ends[1], true);
  p.fd = ends[1];
  p.readEnd = ends[0];
  p.child = pid;
  p.childEnded = false;
  p.unreadReported = false;
  p.quitReported = false;
  return 0;
}

}  // namespace

PrinterDevices::PrinterDevices(std::array<std::string, 3> routes)
    : routes_(std::move(routes)), host_(&systemHostFiles()), impl_(std::make_unique<Impl>()) {}

void PrinterDevices::useHostFiles(HostFiles& host) {
  host_ = &host;
}

PrinterDevices::~PrinterDevices() {
  close();
}

std::string PrinterDevices::routeOf(int n) const {
  if (n < 1 || n > 3) return {};
  const std::string& r = routes_[static_cast<std::size_t>(n - 1)];
  return r.empty() ? "LPT" + std::to_string(n) + ".PRN" : r;
}

int PrinterDevices::open(int n) {
  close();
  if (n < 1 || n > 3) return impl_->failedBecause(err::kBadFileNumber, "no such printer");
  const std::string route = routeOf(n);
  HostFiles& host = *host_;
  if (route[0] == '|') return startCommand(host, route.substr(1), *impl_);
  // Never waits in the open: a FIFO that nothing reads from fails at once (ENXIO).
  if (!isDevicePath(host, route)) return openFile(host, route);
  if (const int e = waitWhilePortHeld(route); e != 0) return e;
  const int fd = host.open(route, O_WRONLY | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    const int e = -fd;
    if (e == ENXIO && isFifo(host, route))
      return impl_->failedBecause(err::kDeviceTimeout, "nothing reads from the FIFO");
    return impl_->failed(e);
  }
  // A device, FIFO or pipe stays non-blocking: a write that finds it full waits in
  // poll (write). A regular file under /dev/ blocks as files do.
  struct stat st {};
  if (host.fstat(fd, st) == 0 && S_ISREG(st.st_mode)) host.setNonBlocking(fd, false);
  impl_->fd = fd;
  impl_->device = route;
  return 0;
}

int PrinterDevices::waitWhilePortHeld(const std::string& device) {
  while (portHeldWatch_ && portHeldWatch_(device)) {
    if (quitWatch_ && quitWatch_())
      return impl_->failedBecause(err::kDeviceTimeout,
                                  "another program held the printer's parallel port when the "
                                  "program was asked to quit");
    sleepSlice();
  }
  return 0;
}

int PrinterDevices::openFile(HostFiles& host, const std::string& route) {
  Impl& p = *impl_;
  std::string reason;
  const int r = p.file.open(host, route, reason);
  if (r == AppendedFile::kRefused) return p.failedBecause(err::kPathFileAccess, reason);
  if (r < 0) {
    // A file that cannot be made for want of room is a full disk, as for a save.
    p.lastErrno = -r;
    p.lastReason.clear();
    return Impl::isDiskFull(-r) ? err::kDiskFull : printerFailure(-r);
  }
  // A file blocks as files do.
  host.setNonBlocking(p.file.fd(), false);
  p.fd = p.file.fd();
  p.toFile = true;
  p.brokenBy = 0;
  return 0;
}

int PrinterDevices::write(std::string_view bytes) {
  Impl& p = *impl_;
  if (p.fd < 0) return p.failedBecause(err::kBadFileNumber, "no job is open");
  if (p.brokenBy != 0) return p.brokenBy;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    if (!p.device.empty())
      if (const int e = waitWhilePortHeld(p.device); e != 0) return e;
    const std::int64_t n = host_->write(p.fd, at, left);
    if (n < 0) {
      if (n != -EAGAIN && n != -EWOULDBLOCK) return p.failed(static_cast<int>(-n));
      // The route takes no more for now: wait until it does, unless a command that
      // has ended will never take it, or the program is to quit.
      if (p.commandEnded()) return p.commandLeftTheJob();
      pollfd ready{p.fd, POLLOUT, 0};
      ::poll(&ready, 1, kWaitSlice_ms);
      if (quitWatch_ && quitWatch_()) {
        p.quitReported = true;
        return p.failedBecause(err::kDeviceTimeout,
                               "the printer had not taken the job when "
                               "the program was asked to quit");
      }
      continue;
    }
    if (n == 0) return p.failedBecause(err::kDeviceTimeout, "the device takes no bytes");
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PrinterDevices::close() {
  Impl& p = *impl_;
  int result = 0;
  if (p.toFile) {
    const bool broken = p.brokenBy != 0;
    // A job cut short because the program is to quit leaves the file as it was.
    if (quitWatch_ && quitWatch_()) p.file.takeBack();
    if (const int e = p.file.close(); e != 0 && !broken) result = p.failed(e);
    p.toFile = false;
    p.brokenBy = 0;
    p.fd = -1;
  } else if (p.fd >= 0) {
    if (const int e = host_->close(p.fd); e < 0) result = p.failed(-e);
    p.fd = -1;
    p.device.clear();
  }
  if (p.child > 0) {
    // The command has its whole job now; it is waited for as long as it runs, unless
    // the program is to quit: it is then left to finish by itself.
    bool gaveUp = false;
    while (!p.commandEnded()) {
      if (quitWatch_ && quitWatch_()) {
        gaveUp = true;
        break;
      }
      sleepSlice();
    }
    const int status = p.childStatus;
    const int unread = gaveUp ? 0 : p.unreadBytes();
    if (gaveUp && p.quitReported) {
      // said already by the write that gave up
    } else if (gaveUp) {
      result = p.failedBecause(err::kDeviceTimeout,
                               "the program was asked to quit before the command had ended; "
                               "it goes on by itself");
    } else if (unread > 0 && !p.unreadReported) {
      result = p.commandLeftTheJob();
    } else if (WIFSIGNALED(status)) {
      result = p.failedBecause(err::kDeviceIoError, "the command was ended by signal " +
                                                        std::to_string(WTERMSIG(status)));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result = p.failedBecause(err::kDeviceIoError, "the command exited with status " +
                                                        std::to_string(WEXITSTATUS(status)));
    }
    host_->close(p.readEnd);
    p.readEnd = -1;
    p.child = -1;
    p.childEnded = false;
  }
  p.quitReported = false;
  return result;
}

int PrinterDevices::failureErrno() const {
  return impl_->lastErrno;
}

std::string PrinterDevices::failureReason() const {
  return impl_->lastReason;
}

bool PrinterDevices::isOpen() const {
  return impl_->fd >= 0;
}

}  // namespace fenk::platform
