// SPDX-License-Identifier: GPL-3.0-or-later
// FakePpdev: a stand-in for the ppdev backend's system calls. Devices by path, each
// with its three registers and the failures it is to give; every call is written to
// `calls` ("open /dev/parport0", "3 PPCLAIM", "pause 40", "close 3").
#pragma once

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/ppdev/port_ppdev.h"

namespace fenk::platform {

class FakePpdev final : public PpdevCalls {
 public:
  struct Device {
    std::uint8_t data = 0, status = 0x7F, control = 0;
    int openErrno = 0;
    int claimErrno = 0;              // every claim fails so
    int claimTimeouts = 0;           // so many claims run out of time (EINTR) first; −1: all
    unsigned long failing = 0;       // a request that fails with EIO (PPRDATA, ...)
    unsigned major = 99, minor = 0;  // its device number; major 0: no character device
  };

  int openDevice(const std::string& path) override {
    calls.push_back("open " + path);
    Device& d = devices[path];
    if (d.openErrno) {
      errno = d.openErrno;
      return -1;
    }
    fds[nextFd] = path;
    return nextFd++;
  }
  int control(int fd, unsigned long request, void* arg) override {
    Device& d = devices[fds.at(fd)];
    auto* byte = static_cast<unsigned char*>(arg);
    std::string name;
    int result = 0;
    if (request == d.failing) {
      calls.push_back(std::to_string(fd) + " failing request");
      errno = EIO;
      return -1;
    }
    switch (request) {
      case PPCLAIM:
        name = "PPCLAIM";
        if (d.claimTimeouts != 0) {
          if (d.claimTimeouts > 0) --d.claimTimeouts;
          errno = EINTR, result = -1;
        } else if (d.claimErrno) {
          errno = d.claimErrno, result = -1;
        }
        break;
      case PPRELEASE:
        name = "PPRELEASE";
        break;
      case PPDATADIR:
        name = "PPDATADIR " + std::to_string(*static_cast<int*>(arg));
        break;
      case PPWDATA:
        name = "PPWDATA " + hex(d.data = *byte);
        break;
      case PPRDATA:
        name = "PPRDATA " + hex(*byte = d.data);
        break;
      case PPRSTATUS:
        name = "PPRSTATUS " + hex(*byte = d.status);
        break;
      case PPWCONTROL:  // the driver keeps the four line bits
        d.control = *byte & 0x0F;
        name = "PPWCONTROL " + hex(*byte);
        break;
      case PPRCONTROL:
        name = "PPRCONTROL " + hex(*byte = d.control);
        break;
      default:
        name = "ioctl ?";
        break;
    }
    calls.push_back(std::to_string(fd) + " " + name);
    return result;
  }
  int closeDevice(int fd) override {
    calls.push_back("close " + std::to_string(fd));
    fds.erase(fd);
    return 0;
  }
  void pause(int ms) override { calls.push_back("pause " + std::to_string(ms)); }
  int deviceNumber(const std::string& path, unsigned& major, unsigned& minor) override {
    const auto d = devices.find(path);
    if (d == devices.end() || d->second.major == 0) {
      errno = ENOENT;
      return -1;
    }
    major = d->second.major;
    minor = d->second.minor;
    return 0;
  }
  static std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
  }

  std::map<std::string, Device> devices;
  std::map<int, std::string> fds;
  std::vector<std::string> calls;
  int nextFd = 3;
};

}  // namespace fenk::platform
