#pragma once
// A view task that keeps an observer of one notice for as long as the view that runs it is shown:
//
//     view.task(noticeTask(nullptr, mainPaneRequestedNotice, [](const platform::Notice& n) { ... }))
#include <functional>
#include <string>

#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Task.h"

namespace vestagon {

/// `centre` none: the installed runtime's notice centre.
std::function<platform::Async<void>()> noticeTask(platform::NoticeCenter* centre, const std::string& name,
                                                  const std::function<void(const platform::Notice&)>& handler);

}  // namespace vestagon
