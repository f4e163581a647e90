#pragma once
// Layout of a resolved tree: each node is offered a size, answers the size it wants, and is then placed.
//
// The rules are the declarative toolkit's: stacks share their space among children by layout priority and
// then by how flexible each child is; spacers take what is left; a frame with bounds clamps what it is
// offered; padding shrinks the offer; a text wraps at the width it is offered and never gives up lines;
// a background or overlay is offered the size of the view it decorates.
#include <optional>

#include "platform/ui/Geometry.h"
#include "platform/ui/Node.h"

namespace platform::ui {

/// Measures texts; the host measures with the real fonts, tests with ApproximateTextMeasurer.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    /// The size of `text` drawn at `scale` times its font size, wrapped at `width` (none: wrapped only at
    /// line breaks), at most `text.lineLimit` lines.
    virtual Size measure(const TextData& text, std::optional<double> width, double scale) = 0;
    /// Distance from the top of the text to its first baseline.
    virtual double firstBaseline(const TextData& text, double scale) = 0;
    /// Height of one line of a font (text fields are sized from it).
    virtual double lineHeight(const Font& font) = 0;
};

/// A font-free measure: every character 0.55 em wide, lines 1.25 em high. Deterministic, for tests.
class ApproximateTextMeasurer final : public TextMeasurer {
public:
    Size measure(const TextData& text, std::optional<double> width, double scale) override;
    double firstBaseline(const TextData& text, double scale) override;
    double lineHeight(const Font& font) override;
};

/// Sizes `root` for `proposal` and places it with its top-leading corner at `origin`; every node's frame
/// is set. Returns the root's size.
Size layout(Node& root, ProposedSize proposal, TextMeasurer& measurer, Point origin = {});

/// The size a node wants for a proposal (no frames are set).
Size sizeThatFits(Node& node, ProposedSize proposal, TextMeasurer& measurer);

/// Moves a laid-out subtree by (dx, dy).
void shift(Node& node, double dx, double dy);

}  // namespace platform::ui
