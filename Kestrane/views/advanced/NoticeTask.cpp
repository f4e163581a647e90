#include "Kestrane/views/advanced/NoticeTask.h"

#include "platform/runtime/Runtime.h"

namespace vestagon {

std::function<platform::Async<void>()> noticeTask(platform::NoticeCenter* centre, const std::string& name,
                                                  const std::function<void(const platform::Notice&)>& handler) {
    return [centre, name, handler]() -> platform::Async<void> {
        platform::NoticeCenter& notices = centre ? *centre : platform::runtime().notices();
        platform::ObserverToken token = notices.addObserver(name, handler);
        while (!platform::isCancelled()) {
            auto wait = platform::sleepFor(24 * 3600);
            co_await wait;
        }
    };
}

}  // namespace vestagon
