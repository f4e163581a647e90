#pragma once
// A value coloured by its tone: a check before a ready one, a warning triangle before one needing attention.
#include <string>

#include "Kestrane/design/GroupItem.h"
#include "platform/ui/View.h"

namespace vestagon {

struct StateWord {
    std::string text;
    ReadinessTone tone = ReadinessTone::neutral;

    platform::ui::View body() const;
};

}  // namespace vestagon
