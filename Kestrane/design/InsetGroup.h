#pragma once
// A card holding a column of rows, a hairline between neighbouring rows. Rows are known by their item's
// `id`, so a row that moves keeps its state. `inset` is where the hairlines start (38 lines them up with
// the titles of rows that carry a symbol).
#include <functional>
#include <string>
#include <vector>

#include "Kestrane/design/Backgrounds.h"
#include "platform/ui/View.h"
#include "shared/Palette.h"

namespace vestagon {

template <class Item>
struct InsetGroup {
    std::vector<Item> items;
    double inset = 0;
    std::function<platform::ui::View(const Item&)> row;

    platform::ui::View body() const {
        using namespace platform::ui;
        auto makeRow = row;
        double edge = inset;
        View rows = ForEachIndexed(
            items, [](const Item& item) { return std::string(item.id); },
            [makeRow, edge](std::size_t index, const Item& item) {
                View separator = Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::leading, edge);
                return VStack(0, {when(index > 0, separator), makeRow(item)});
            });
        return VStack(HAlign::center, 0, {rows})
            .background(groupBackground())
            .clipShape(Shape{Shape::Kind::roundedRectangle, 10});
    }
};

}  // namespace vestagon
