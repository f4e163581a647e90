#pragma once
// The pages of the design gallery: every component of the design system in its states, in sections.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace gallery {

struct Section {
    std::string name;   // file name stem
    std::string title;  // caption above it
    std::function<platform::ui::View()> content;
};

std::vector<Section> sections();
/// One section on the window ground, 520 wide.
platform::ui::View sectionView(const Section& section);
/// The whole gallery on one page, 520 wide.
platform::ui::View page(const std::vector<Section>& sections);

}  // namespace gallery
