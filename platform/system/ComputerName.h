#pragma once
// The computer's name as its owner set it: the pretty host name of org.freedesktop.hostname1 on the system
// bus, asked for once (waiting at most 1 s) and then followed through its PropertiesChanged signal; the host
// name (gethostname) when the pretty name is blank or the service cannot be reached.
//
//     std::optional<std::string> name = systemComputerName();
//
// The name is given exactly as the system has it; only the test for blankness trims spaces and tabs. None
// when neither name is there. Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Installable.h"

namespace platform {

std::optional<std::string> systemComputerName();

/// The live source over a bus address (empty: $DBUS_SYSTEM_BUS_ADDRESS, else the system socket).
class HostnameSource {
public:
    explicit HostnameSource(const std::string& busAddress = {});
    ~HostnameSource();
    HostnameSource(const HostnameSource&) = delete;
    HostnameSource& operator=(const HostnameSource&) = delete;

    /// The pretty name as last read or told; none when the service gave none.
    std::optional<std::string> prettyName() const;
    /// The pretty name when not blank, else the host name, else none.
    std::optional<std::string> computerName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The host name of gethostname; none when it is blank.
std::optional<std::string> hostName();

/// Where systemComputerName() reads the name; a test installs its own.
using ComputerNameSource = std::function<std::optional<std::string>()>;
/// Answers a source from systemComputerName() for the life of the object (tests).
using ScopedComputerName = Installable<ComputerNameSource, HostnameSource>::Scoped;

}  // namespace platform
