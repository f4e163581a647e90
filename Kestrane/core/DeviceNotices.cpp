#include "Kestrane/core/DeviceNotices.h"

namespace vestagon {

DeviceNotices::DeviceNotices(std::shared_ptr<CrossDeviceNotifying> push) : push_(std::move(push)) {}

void DeviceNotices::send(const CrossDeviceNotice& notice) {
    last_ = push_ ? push_->send(notice) : platform::Task<void>();
}

}  // namespace vestagon
