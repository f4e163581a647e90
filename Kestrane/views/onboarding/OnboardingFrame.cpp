#include "Kestrane/views/onboarding/OnboardingFrame.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View OnboardingFrame::screen(const View& column) {
    return column.padding(margin)
        .frame({.width = width, .alignment = Alignment::topLeading})
        .background(Fill(Theme::ground));
}

namespace {

View inFieldBox(const View& content, FrameSpec frame) {
    return content.font(Theme::bodyFont)
        .foregroundColor(Theme::ink)
        .padding(Edge::horizontal, 16)
        .frame(frame)
        .background(RoundedRectangle(16).fill(Theme::card))
        .overlay(RoundedRectangle(16).strokeBorder(Theme::cardEdge, 1));
}

}  // namespace

View OnboardingFrame::field(const View& field) {
    return inFieldBox(field.textFieldStyle(TextFieldStyle::plain), {.height = 44});
}

View OnboardingFrame::picker(const View& picker) {
    return inFieldBox(picker.buttonStyle(ButtonStyle::plain), {.height = 44, .maxWidth = infinity});
}

View OnboardingFrame::failure(const std::string& text) {
    return Text(text).font(Theme::captionFont).foregroundColor(Theme::danger).fixedSize(false, true);
}

View OnboardingFrame::caption(const std::string& text) {
    return Text(text).font(Theme::captionFont).foregroundColor(Theme::inkSoft).fixedSize(false, true);
}

}  // namespace vestagon
