// SPDX-License-Identifier: GPL-3.0-or-later
// PassThroughFiles: a HostFiles stand-in that passes every call to the host's own file
// system (platform::ForwardingFiles). Test doubles derive from it and override only the
// calls they record or fail, reaching the host through host().
#pragma once

#include "platform/storage/forwarding_files.h"

namespace fenk::test {

class PassThroughFiles : public platform::ForwardingFiles {
 protected:
  // Protected so that an override can still reach the real file system after recording a call.
  static platform::HostFiles& host() { return platform::systemHostFiles(); }
};

}  // namespace fenk::test
