#include "Kestrane/onboarding/OnboardingFrame.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View OnboardingFrame::screen(View column) {
    return column.padding(margin)
        .frame({.width = width, .alignment = Alignment::topLeading})
        .background(Fill(Theme::ground));
}

View OnboardingFrame::field(View field) {
    return field.textFieldStyle(TextFieldStyle::plain)
        .font(Theme::bodyFont)
        .foregroundColor(Theme::ink)
        .padding(Edge::horizontal, 16)
        .frame({.height = 44})
        .background(RoundedRectangle(16).fill(Theme::card))
        .overlay(RoundedRectangle(16).strokeBorder(Theme::cardEdge, 1));
}

View OnboardingFrame::failure(const std::string& text) {
    return Text(text).font(Theme::captionFont).foregroundColor(Theme::danger).fixedSize(false, true);
}

View OnboardingFrame::caption(const std::string& text) {
    return Text(text).font(Theme::captionFont).foregroundColor(Theme::inkSoft).fixedSize(false, true);
}

}  // namespace vestagon
