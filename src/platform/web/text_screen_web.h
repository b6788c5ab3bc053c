// SPDX-License-Identifier: GPL-3.0-or-later
// The text screen that follows the graphics mode in the page: the program's text
// output (code page 437 bytes) shown as Unicode on the page's text screen.
#pragma once

#include <ostream>
#include <streambuf>

namespace fenk::platform {

class TextScreenWeb final : public std::ostream {
 public:
  TextScreenWeb() : std::ostream(&buffer_) {}

 private:
  class Buffer final : public std::streambuf {
   protected:
    int_type overflow(int_type c) override;
  };
  Buffer buffer_;
};

}  // namespace fenk::platform
