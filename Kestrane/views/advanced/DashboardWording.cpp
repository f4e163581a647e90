#include "Kestrane/views/advanced/DashboardWording.h"

#include "Kestrane/account/WatchKind.h"
#include "Kestrane/design/EventWording.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/system/SoftwareUpdater.h"
#include "platform/system/SystemSettingsPages.h"

namespace vestagon {

namespace {

using Row = DashboardLayout::Readiness;
using platform::CaptureAuthorization;
using platform::LoginItemStatus;

Row loginRow(LoginItemStatus status) {
    Row row{"login", "power", "Start at login", "Off", ReadinessTone::neutral, std::nullopt, std::nullopt};
    if (status == LoginItemStatus::requiresApproval) {
        row.state = "Needs approval";
        row.tone = ReadinessTone::attention;
        row.note =
            "Allow Vestagon's autostart entry in your desktop's startup settings so it starts with your "
            "computer.";
    } else if (status == LoginItemStatus::enabled) {
        row.state = "On";
        row.tone = ReadinessTone::ready;
    }
    return row;
}

Row cameraRow(CaptureAuthorization status, bool found) {
    if (!found)
        return {"camera",
                "camera",
                "Camera access",
                "No camera found",
                ReadinessTone::attention,
                std::nullopt,
                "Without a camera an unlock is recorded but not photographed. Connect one and Vestagon uses it."};
    Row row{"camera",
            "camera",
            "Camera access",
            "Not allowed",
            ReadinessTone::attention,
            std::nullopt,
            "Without camera access an unlock is recorded but not photographed. Your account can't open the camera "
            "device: an administrator can add you to the video group (sudo usermod -aG video YOUR-NAME), then log "
            "out and in."};
    if (status == CaptureAuthorization::authorized)
        row = {"camera", "camera", "Camera access", "Allowed", ReadinessTone::ready};
    if (status == CaptureAuthorization::notDetermined)
        row = {"camera", "camera", "Camera access", "Not asked yet", ReadinessTone::neutral};
    return row;
}

Row notificationsRow(PermissionState state) {
    switch (state) {
        case PermissionState::allowed:
            return {"notifications", "bell", "Notifications", "Allowed", ReadinessTone::ready};
        case PermissionState::notAsked:
            return {"notifications", "bell", "Notifications", "Not asked yet", ReadinessTone::neutral};
        case PermissionState::denied: break;
    }
    return {"notifications",
            "bell",
            "Notifications",
            "Not allowed",
            ReadinessTone::attention,
            std::nullopt,
            "No notification server is running on your desktop, so Vestagon's notifications can't "
            "be shown."};
}

Row updatesRow(const ReadinessFacts& f) {
    if (f.updateAvailable && !f.updateAvailable->empty())
        return {"updates",
                "arrow.down.circle",
                "Updates",
                "Version " + *f.updateAvailable + " ready",
                ReadinessTone::neutral,
                "Install…",
                f.installsAtLock ? std::optional<std::string>("The update installs next time your computer is locked.")
                                 : std::nullopt};
    // No feed is checked: the row says how this copy is updated, and the footnote says it as the check does.
    if (f.place) {
        Row row{"updates", "arrow.down.circle", "Updates", platform::updatesWords(*f.place), ReadinessTone::neutral};
        row.note = platform::updatesLine(*f.place);
        return row;
    }
    return {"updates", "arrow.down.circle", "Updates", upToDateWords(f.shortVersion.value_or("")),
            ReadinessTone::ready};
}

}  // namespace

std::vector<Row> readinessRows(const ReadinessFacts& f, platform::Date now) {
    std::vector<Row> rows{loginRow(f.login), cameraRow(f.camera, f.cameraFound), notificationsRow(f.notifications)};
    if (f.email) {
        rows.push_back({"account", "person.crop.circle", "Signed in", *f.email, ReadinessTone::ready});
        Row checkin{"checkin", "dot.radiowaves.left.and.right", "Service check-in", "No check-in yet",
                    ReadinessTone::neutral};
        if (f.lastCheckIn) {
            checkin.state = agoWords(*f.lastCheckIn, now);
            checkin.tone = now.secondsSince2001 - f.lastCheckIn->secondsSince2001 >= 900 ? ReadinessTone::neutral
                                                                                         : ReadinessTone::ready;
        }
        rows.push_back(checkin);
    } else {
        rows.push_back({"account", "person.crop.circle", "Signed in", "Not signed in", ReadinessTone::neutral});
    }
    rows.push_back(updatesRow(f));
    return rows;
}

void runReadiness(const std::string& id, const ReadinessHandlers& h) {
    using platform::SettingsPage;
    std::optional<SettingsPage> page = id == "login"           ? std::optional(SettingsPage::loginItems)
                                       : id == "camera"        ? std::optional(SettingsPage::camera)
                                       : id == "notifications" ? std::optional(SettingsPage::notifications)
                                                               : std::nullopt;
    if (page) {
        auto address = platform::settingsPageAddress(*page);
        if (address && h.openSettings) h.openSettings(*address);
    } else if (id == "updates" && h.checkForUpdates) {
        h.checkForUpdates();
    }
}

DashboardLayout::Unconfirmed unconfirmedCard(const UnlockEvent& event, int count,
                                             std::optional<platform::ui::Bitmap> image, bool photosLocked,
                                             const std::optional<std::string>& email, platform::Date now,
                                             const std::vector<TripwireSpot>& tripwires) {
    DashboardLayout::Unconfirmed card;
    card.image = photosLocked ? std::nullopt : std::move(image);
    card.photosLocked = photosLocked;
    card.count = count;
    card.attemptOnly = event.attemptOnly;
    const std::string t = relativeDay(event.date, now);
    const OpeningLines opening = event.trigger ? openingLines(event) : OpeningLines{};
    if (event.attemptOnly) {
        card.headline = unlockHeadline(true, t);
    } else if (event.trigger && opening.headline) {
        card.headline = *opening.headline;
        card.lines.push_back("At " + t + ".");
    } else {
        card.headline = unlockHeadline(false, t);
        if (!event.alsoOpened.empty()) {
            const auto& first = event.alsoOpened.front();
            const auto place = photosLocked ? std::nullopt : tripwirePlace(first.kind, first.name, tripwires);
            card.lines.push_back("Then opened " + openedItemWords(first.kind, first.name, place) + ".");
        }
    }
    if (!photosLocked && event.location)
        card.lines.push_back(event.location->place ? "Near " + *event.location->place + "." : "Location attached.");
    if (auto tries = wrongPinWords(static_cast<int>(event.wrongPINs), static_cast<int>(event.wrongAnswers)))
        card.lines.push_back(platform::firstUpper(*tries) + ".");
    if (!event.photoFiles.empty()) {
        const bool video = event.videoFile.has_value() || !event.openingClips.empty();
        card.lines.push_back(captureSummary(video, event.alert == UnlockEvent::AlertState::sent ? email : std::nullopt,
                                            event.vault == UnlockEvent::VaultState::saved));
    } else if (auto problem = photoProblemWords(event.photoProblem)) {
        card.lines.push_back(*problem);
    }
    return card;
}

std::string vaultWords(const VaultFacts& f) {
    if (!f.signedIn) return "Off";
    if (!f.setUp) {
        if (f.sharedWithOrg) return "Shared";
        return f.setupStarted ? "Not finished" : "Not set up";
    }
    return f.saving ? "On" : "Off";
}

std::string silencedWords(bool signedIn, bool sendsWhenSilenced, bool includesFirstPhoto) {
    if (!signedIn || !sendsWhenSilenced) return "Off";
    return includesFirstPhoto ? "On, with photo" : "On";
}

std::optional<std::string> joinedNames(const std::vector<WatchedOpening>& openings) {
    std::vector<std::string> phrases;
    for (std::size_t i = 0; i < openings.size() && i < 3; ++i) {
        const auto& o = openings[i];
        std::string phrase = watchedKindWords(o.kind, o.name);
        if (wireNames(o.kind, WatchKind::tripwire))
            phrase += o.place ? " (a tripwire in " + *o.place + ")" : " (a tripwire)";
        phrases.push_back(std::move(phrase));
    }
    return detail::joinPhrases(phrases, openings.size());
}

std::vector<DeviceNotice> deviceNotices(const std::vector<OtherDeviceNotice>& visible) {
    std::vector<DeviceNotice> rows;
    rows.reserve(visible.size());
    for (const auto& n : visible)
        rows.push_back({n.id(), n.device.value_or("One of your devices"), n.sentence(), n.at});
    return rows;
}

}  // namespace vestagon
