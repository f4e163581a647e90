#include "shared/ShortDateTime.h"

#include "shared/TextLocale.h"

namespace vestagon {

std::string shortDateTime(platform::Date date) { return formatDate(date, "EEEdMMMjmm"); }

}  // namespace vestagon
