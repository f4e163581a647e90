#include "Kestrane/views/owner/GuardedLayout.h"

#include <algorithm>

#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/owner/GuardedPhotoCard.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr double padding = 28;

/// A red dot and a line of text, as one accessibility element.
View dotRow(View text) {
    return HStack(VAlign::center, 10, {Circle().fill(Theme::danger).frame(12, 12), std::move(text)})
        .padding(Edge::leading, 2);
}

/// A text that keeps the full height of all its lines and wraps within the width.
View wrapping(const View& text) { return text.fixedSize(false, true); }

}  // namespace

std::string GuardedLayout::statusWords(bool hasImage, bool hasVideo, bool isOpening) {
    if (hasImage) return hasVideo ? "Photo and video taken" : "Photo taken";
    if (hasVideo) return "Video taken";
    return isOpening ? "Opening recorded" : "Unlock recorded";
}

double GuardedLayout::photoCardMaxHeight(double width) { return std::max((width - 2 * padding) * 400 / 334, 64.0); }

View GuardedLayout::body() const {
    GuardedLayout layout = *this;
    View content = GeometryReader([layout](Size size) {
        bool hasImage = layout.image && *layout.image;
        std::string line = layout.subtext.value_or(hasImage ? "This unlock was photographed with this computer's "
                                                              "camera."
                                                            : "This unlock was recorded.");
        std::string status = statusWords(hasImage, layout.hasVideo, layout.isOpening) + " " +
                             formatShortTime(layout.takenAt);
        std::string recordingText = layout.recordingSound ? "Recording a 5-second video with sound"
                                                          : "Recording a 5-second video";
        std::vector<View> items;
        items.push_back(Wordmark{});
        items.push_back(wrapping(Text(layout.headline)
                                     .font(customFont(TextStyle::largeTitle, JakartaWeight::extraBold, 30))
                                     .tracking(-0.5)
                                     .foregroundColor(Theme::ink))
                            .padding(Edge::top, 24));
        items.push_back(wrapping(Text(line)
                                     .font(customFont(TextStyle::body, JakartaWeight::medium, 16))
                                     .foregroundColor(Theme::inkSoft)
                                     .lineSpacing(3))
                            .padding(Edge::top, 10));
        items.push_back(when(layout.openedTimes.has_value(), [&] {
            return Text(*layout.openedTimes)
                .font(customFont(TextStyle::callout, JakartaWeight::bold, 15))
                .foregroundColor(Theme::danger)
                .padding(Edge::top, 6);
        }));
        items.push_back(when(layout.alsoOpened.has_value(), [&] {
            return wrapping(Text(*layout.alsoOpened)
                                .font(customFont(TextStyle::callout, JakartaWeight::semiBold, 15))
                                .foregroundColor(Theme::ink))
                .padding(Edge::top, 6);
        }));
        items.push_back(layout.notice);
        items.push_back(View(GuardedPhotoCard{layout.image, layout.photoOfOpening.value_or(layout.isOpening)})
                            .frame({.maxWidth = infinity, .minHeight = 64, .maxHeight = photoCardMaxHeight(size.width)})
                            .layoutPriority(1)
                            .padding(Edge::top, 24));
        items.push_back(when(layout.reason.has_value(), [&] {
            return wrapping(Text(*layout.reason).font(Theme::subheadFont).foregroundColor(Theme::inkSoft))
                .padding(Edge::top, 10);
        }));
        items.push_back(dotRow(Text(status)
                                   .font(customFont(TextStyle::headline, JakartaWeight::bold, 18))
                                   .foregroundColor(Theme::ink)
                                   .lineLimit(1)
                                   .minimumScaleFactor(0.8))
                            .accessibilityElement(AccessibilityChildren::combine)
                            .padding(Edge::top, 16));
        items.push_back(when(layout.recording, [&] {
            return dotRow(Text(recordingText)
                              .font(customFont(TextStyle::headline, JakartaWeight::semiBold, 16))
                              .foregroundColor(Theme::ink)
                              .lineLimit(1)
                              .minimumScaleFactor(0.8))
                .accessibilityElement(AccessibilityChildren::ignore)
                .accessibilityLabel(recordingText)
                .padding(Edge::top, 8);
        }));
        items.push_back(Spacer(16));
        items.push_back(layout.controls);
        return VStack(HAlign::leading, 0, std::move(items)).padding(padding);
    });
    return content.frame(420, height).background(Fill(Theme::ground));
}

}  // namespace vestagon
