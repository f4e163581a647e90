#pragma once
// The status widget for one timeline entry, in each of the four families: the lockup, the on/off title, the
// since line or "Click to turn on", the photographed sentence, the count of unconfirmed unlocks, the list of
// the newest, and the links that open the program or ask it to turn the guard on or off.
//
// A pure function of its fields and of the rendering mode, read from the environment by body(): it keeps
// nothing, handles no input (its buttons and the widget-wide tap only open links) and cannot fail. Day
// wording is measured against `now`, the entry's date, never against the clock.
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/ui/View.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "shared/WidgetStatus.h"

namespace vestagon {

/// Which photographed sentence a view shows.
enum class NoteStyle { none, full, short_ };

struct StatusLayout {
    platform::widgets::WidgetFamily family = platform::widgets::WidgetFamily::systemSmall;
    WidgetStatus status;
    platform::Date now;
    bool video = false;
    /// Taken from the environment by body(); the pieces below read this field.
    platform::widgets::WidgetRenderingMode renderingMode = platform::widgets::WidgetRenderingMode::fullColor;

    /// The links the layout and its buttons open, each made once per process.
    static const std::string& openLink();
    static const std::string& turnOnLink();
    static const std::string& turnOffLink();

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
    /// The family switch and the widget-wide link.
    platform::ui::View content() const;
    /// Title, second line, sentence and count line, for the caller's leading column with 4 pt spacing.
    platform::ui::View statusBlock(bool showsLine, NoteStyle note) const;
    /// "1 unconfirmed unlock", "12 unconfirmed unlocks"; none for 0.
    std::optional<std::string> unconfirmedWords() const;
    /// "today, " or "yesterday, " and the time, measured against `now`; else the short date and time.
    std::string dayWords(platform::Date date) const;

    // Small and medium families
    std::vector<platform::ui::View> small() const;
    platform::ui::View medium() const;
    std::vector<platform::ui::View> mediumLeading() const;
    platform::ui::View mediumTrailing() const;
    platform::ui::View onActions() const;
    platform::ui::View offActions() const;

    // Large and extra-large families (StatusLayoutLarge.cpp)
    platform::ui::View large() const;
    platform::ui::View largeFooter() const;
    platform::ui::View extraLarge() const;
    platform::ui::View extraLargeLeading() const;
    platform::ui::View extraLargeTrailing() const;
    /// The newest `limit` unlocks and how many more there are, or the empty text.
    platform::ui::View recentList(int limit) const;
    platform::ui::View recentRows(int limit) const;
    platform::ui::View unlockRow(platform::Date date) const;
    platform::ui::View photographedNote(NoteStyle style) const;
    /// The count of unconfirmed unlocks over its label.
    platform::ui::View countHeading() const;
    /// Turn off (while on) or Turn on, then Open.
    platform::ui::View guardButtons() const;

private:
    bool fullColor() const { return renderingMode == platform::widgets::WidgetRenderingMode::fullColor; }
    /// `full` in full colour, `other` in every other mode.
    platform::ui::Color tone(platform::ui::Color full, platform::ui::Color other) const {
        return fullColor() ? full : other;
    }
    platform::ui::View header(NoteStyle note) const;
    platform::ui::View divider(bool vertical) const;
};

}  // namespace vestagon
