#include "Kestrane/app/views/ReportProblemView.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View fieldRow(const std::string& label, const std::string& value) {
    return HStack(VAlign::firstTextBaseline, 6,
                  {Text(label)
                       .font(Theme::captionBoldFont)
                       .foregroundColor(Theme::inkSoft)
                       .frame({.width = 56, .alignment = Alignment::leading}),
                   Text(value).font(Theme::subheadFont).foregroundColor(Theme::ink)});
}

std::string trimmedNewlines(const std::string& text) {
    auto first = text.find_first_not_of("\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of("\r\n") - first + 1);
}

}  // namespace

std::string ReportProblemView::reportText(bool include) const {
    auto about = parts.about ? parts.about() : ProblemReport::AboutComputer{};
    std::optional<std::string> summary;
    if (include && crash) summary = crash->summary;
    return ProblemReport::body(about, summary);
}

namespace {

constexpr StateKey<ReportProblemView::Mode> kMode{"mode"};
constexpr StateKey<bool> kIncludeCrash{"includeCrash"};
constexpr StateKey<std::optional<ReportProblemView::Copied>> kCopied{"copied"};

// Writes the email in the mail program; where none starts, the window turns to copying the text.
std::function<void()> writeEmailAction(const ReportProblemView& self, const Binding<bool>& include,
                                       const Binding<ReportProblemView::Mode>& shownMode) {
    return [self, include, shownMode] {
        bool withCrash = include.get() && self.crash.has_value();
        auto opened = [close = self.close, shownMode](bool started) {
            if (!started)
                shownMode.set(ReportProblemView::Mode::copy);
            else if (close)
                close();
        };
        if (self.parts.openMail)
            self.parts.openMail(withCrash, std::move(opened));
        else
            opened(false);
    };
}

View crashToggle(const LastCrash& crash, const Binding<bool>& include) {
    View label = VStack(HAlign::leading, 2,
                        {Text("Include the last crash").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                         Text("Vestagon crashed on " + formatDate(crash.date, "yMMMMd") +
                              ". This summary stays on this computer unless you include it.")
                             .font(Theme::captionFont)
                             .foregroundColor(Theme::inkSoft)
                             .fixedSize(false, true)});
    return Toggle(label, include);
}

}  // namespace

View ReportProblemView::body(ViewContext& ctx) const {
    Binding<Mode> shownMode = ctx.state(kMode, mode);
    Binding<bool> include = ctx.state(kIncludeCrash, includeCrash);
    Binding<std::optional<Copied>> lastCopied = ctx.state(kCopied, copied);
    const Mode now = shownMode.get();
    const std::string address = ProblemReport::supportAddress();
    const bool review = now == Mode::review;

    auto self = *this;
    auto copyText = [self, include, lastCopied] {
        std::string text = self.reportText(include.get() && self.crash.has_value());
        if (self.parts.copy) self.parts.copy(text);
        lastCopied.set(Copied::text);
    };
    auto copyAddress = [self, address, lastCopied] {
        if (self.parts.copy) self.parts.copy(address);
        lastCopied.set(Copied::address);
    };
    auto writeEmail = writeEmailAction(self, include, shownMode);

    std::vector<View> column;
    column.push_back(View(Headline{"Report a problem"}));
    column.push_back(View(BodyText{review ? "Your mail app opens a new email to " + address +
                                                ". You can read it and change it before you send it."
                                          : "There's no mail app set up on this computer. Copy the text below into an "
                                            "email to " +
                                                address + "."})
                         .padding(Edge::top, 12));
    if (crash) column.push_back(crashToggle(*crash, include).padding(Edge::top, 16));
    column.push_back(VStack(HAlign::leading, 4, {fieldRow("To", address), fieldRow("Subject", ProblemReport::subject)})
                         .padding(Edge::top, 16));
    View preview = ScrollView(Text(trimmedNewlines(reportText(include.get() && crash.has_value())))
                                  .font(Font::system(11))
                                  .foregroundColor(Theme::ink)
                                  .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                                  .padding(12),
                              true, true)
                       .frame({.height = 170})
                       .background(RoundedRectangle(16).fill(Theme::card))
                       .overlay(RoundedRectangle(16).strokeBorder(Theme::cardEdge, 1));
    column.push_back(preview.padding(Edge::top, 8));

    bool textCopied = lastCopied.get() == Copied::text;
    bool addressCopied = lastCopied.get() == Copied::address;
    column.push_back(View(review ? PrimaryButton{.title = "Write the email", .action = writeEmail}
                                 : PrimaryButton{.title = textCopied ? "Copied" : "Copy", .action = copyText})
                         .padding(Edge::top, 20));
    View copyButton = review ? View(QuietButton{.title = textCopied ? "Copied" : "Copy the text", .action = copyText})
                             : View(QuietButton{.title = addressCopied ? "Copied" : "Copy the address",
                                                .action = copyAddress});
    auto closeAction = close;
    column.push_back(HStack(0, {copyButton, View(QuietButton{.title = review ? "Cancel" : "Done",
                                                             .shortcut = KeyboardShortcut::cancelAction(),
                                                             .action =
                                                                 [closeAction] {
                                                                     if (closeAction) closeAction();
                                                                 }})})
                         .padding(Edge::top, 4));

    View content =
        VStack(HAlign::leading, 0, std::move(column)).padding(28).frame({.width = 440}).background(Fill(Theme::ground));
    return withAppearance(content);
}

}  // namespace vestagon
