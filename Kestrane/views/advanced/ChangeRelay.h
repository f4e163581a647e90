#pragma once
// An observable object that announces a change each time a publisher sends a new value, for as long as it
// lives: a pane observes it to re-render when a published value of an object that announces nothing of its
// own changes (the check-in watch's last check-in). The value current at subscription is not a change.
//
//     auto checkIns = std::make_shared<ChangeRelay<std::optional<platform::Date>>>(watch->lastCheckIn.publisher());
//     sources.observed.push_back(checkIns.get());
#include "platform/runtime/Published.h"

namespace vestagon {

template <class T>
class ChangeRelay final : public platform::ObservableObject {
public:
    explicit ChangeRelay(const platform::Publisher<T>& publisher)
        : subscription_(publisher.dropFirst().sink([this](const T&) { objectWillChange.send(platform::Unit{}); })) {}
    ChangeRelay(const ChangeRelay&) = delete;
    ChangeRelay& operator=(const ChangeRelay&) = delete;

private:
    platform::AnyCancellable subscription_;
};

}  // namespace vestagon
