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
int startCommand(const std::string& command, int& fd, pid_t& child) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return printerFailure(errno);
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
    return printerFailure(rc);
  }
  // A command that ends before it has read the whole job must not end this program:
  // the write then fails with EPIPE, which is reported like any other failure.
  std::signal(SIGPIPE, SIG_IGN);
  fd = ends[1];
  child = pid;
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
  if (n < 1 || n > 3) return err::kBadFileNumber;
  const std::string route = routeOf(n);
  if (route[0] == '|') return startCommand(route.substr(1), impl_->fd, impl_->child);
  int fd = isDevicePath(route)
               ? ::open(route.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)
               : ::open(route.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return printerFailure(errno);
  impl_->fd = fd;
  return 0;
}

int PrinterDevices::write(std::string_view bytes) {
  if (impl_->fd < 0) return err::kBadFileNumber;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(impl_->fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return printerFailure(errno);
    }
    if (n == 0) return err::kDeviceTimeout;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PrinterDevices::close() {
  int result = 0;
  if (impl_->fd >= 0) {
    if (::close(impl_->fd) != 0 && errno != EINTR) result = printerFailure(errno);
    impl_->fd = -1;
  }
  if (impl_->child > 0) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(impl_->child, &status, 0);
    } while (r < 0 && errno == EINTR);
    impl_->child = -1;
    if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) result = err::kDeviceIoError;
  }
  return result;
}

bool PrinterDevices::isOpen() const {
  return impl_->fd >= 0;
}

}  // namespace fenk::platform
