#include "Kestrane/advanced/UnlocksPaneLayout.h"

namespace vestagon {

std::vector<GroupItem> detailFacts(const UnlocksPaneLayout::Detail& d) {
    const EventDetailLayout::State& e = d.event;
    std::vector<GroupItem> facts;
    if (e.showsClip)
        facts.push_back({.id = "video",
                         .symbol = "video",
                         .title = "5-second video",
                         .sub = d.clipHasSound ? "Recorded after the photo, with sound" : "Recorded after the photo",
                         .value = ""});
    if (d.openedName)
        facts.push_back({.id = "opened",
                         .symbol = "doc.text",
                         .title = d.thenOpened ? "Then opened" : "Opened",
                         .sub = e.openedTimes,
                         .value = d.openedName});
    if (e.alsoOpened) facts.push_back({.id = "also", .symbol = "doc.text", .title = "Also opened", .value = e.alsoOpened});
    if (e.location)
        facts.push_back({.id = "where",
                         .symbol = "mappin",
                         .title = "Where",
                         .value = e.location->place ? "Near " + *e.location->place : "Location attached"});
    if (d.wrongTries)
        facts.push_back({.id = "tries", .symbol = "exclamationmark.lock", .title = "Wrong tries", .value = d.wrongTries});
    if (d.emailLine) facts.push_back({.id = "email", .symbol = "envelope", .title = "Email alert", .value = d.emailLine});
    if (d.vaultState) facts.push_back({.id = "vault", .symbol = "lock", .title = "Web vault", .value = d.vaultState});
    return facts;
}

}  // namespace vestagon
