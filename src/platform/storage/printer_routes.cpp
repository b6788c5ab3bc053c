// Printer routes: files appended job after job, devices opened for writing only, and
// commands that take the job on their standard input. Everything the operating system
// reports is turned into the program's failure numbers here.
#include "platform/storage/printer_routes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/errors.h"

extern char** environ;

namespace fenk::platform {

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
  pid_t child = -1;  // the route's command, for a "|command" route
  int lastErrno = 0;
  std::string lastReason;

  // The failure number of a host error, which is kept for failureErrno.
  int failed(int e) {
    lastErrno = e;
    lastReason.clear();
    return printerFailure(e);
  }
  int failedBecause(int number, std::string why) {
    lastErrno = 0;
    lastReason = std::move(why);
    return number;
  }
};

namespace {

// True when the path names a device rather than a file to append to: anything under
// /dev/, or an existing character device, block device or FIFO elsewhere.
bool isDevicePath(const std::string& path) {
  if (path.rfind("/dev/", 0) == 0) return true;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode);
}

// Starts `/bin/sh -c command` with its standard input on a new pipe; the write end in
// `fd`. The child gets the default SIGPIPE action even though we ignore it here.
int startCommand(const std::string& command, PrinterDevices::Impl& p) {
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
  ::close(ends[0]);
  if (rc != 0) {
    ::close(ends[1]);
    return p.failed(rc);
  }
  // A command that ends before it has read the whole job must not end this program:
  // the write then fails with EPIPE, which is reported like any other failure.
  std::signal(SIGPIPE, SIG_IGN);
  p.fd = ends[1];
  p.child = pid;
  return 0;
}

}  // namespace

PrinterDevices::PrinterDevices(std::array<std::string, 3> routes)
    : routes_(std::move(routes)), impl_(std::make_unique<Impl>()) {}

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
  if (route[0] == '|') return startCommand(route.substr(1), *impl_);
  int fd = isDevicePath(route)
               ? ::open(route.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)
               : ::open(route.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return impl_->failed(errno);
  impl_->fd = fd;
  return 0;
}

int PrinterDevices::write(std::string_view bytes) {
  if (impl_->fd < 0) return impl_->failedBecause(err::kBadFileNumber, "no job is open");
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(impl_->fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return impl_->failed(errno);
    }
    if (n == 0) return impl_->failedBecause(err::kDeviceTimeout, "the device takes no bytes");
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PrinterDevices::close() {
  int result = 0;
  if (impl_->fd >= 0) {
    if (::close(impl_->fd) != 0 && errno != EINTR) result = impl_->failed(errno);
    impl_->fd = -1;
  }
  if (impl_->child > 0) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(impl_->child, &status, 0);
    } while (r < 0 && errno == EINTR);
    impl_->child = -1;
    if (r < 0) {
      result = impl_->failed(errno);
    } else if (WIFSIGNALED(status)) {
      result = impl_->failedBecause(err::kDeviceIoError, "the command was ended by signal " +
                                                             std::to_string(WTERMSIG(status)));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result = impl_->failedBecause(err::kDeviceIoError, "the command exited with status " +
                                                             std::to_string(WEXITSTATUS(status)));
    }
  }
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
