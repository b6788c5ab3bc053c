// Printer routes. (Placeholder: every printer reports "Printer fault" until the
// printer routes land.)
#include "platform/printers.h"

namespace fenk::platform {

struct PrinterDevices::Impl {};

PrinterDevices::PrinterDevices(std::array<std::string, 3> routes)
    : routes_(std::move(routes)), impl_(std::make_unique<Impl>()) {}
PrinterDevices::~PrinterDevices() = default;
int PrinterDevices::open(int) { return 25; }
int PrinterDevices::write(std::string_view) { return 25; }
int PrinterDevices::close() { return 0; }
bool PrinterDevices::isOpen() const { return false; }

}  // namespace fenk::platform
