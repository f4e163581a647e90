#pragma once
// The design system in one include: colour and font tokens (shared/Theme.h, shared/Palette.h), the brand
// typeface (customFont, JakartaWeight), the appearance choice, the brand components, the grouped-list parts,
// tiles and thumbnails, and the event wording.
//
// Every component is a plain struct built from its fields in their declared order and converted to a View:
//     VStack(HAlign::leading, 0, {Headline{"Vestagon is on."}, BodyText{"Lock your Mac."}})
//     View(PrimaryButton{"Turn on Vestagon", false, [&] { actions.turnOn(); }}).padding(Edge::top, 16)
//     GroupRow{.symbol = "envelope", .title = "Email alerts", .trailing = ValueText{"On"}}
// Colours and fonts come only from the tokens; one token holds both appearances.
#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/BrandMark.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/EventWording.h"
#include "Kestrane/design/GroupItem.h"
#include "Kestrane/design/GroupRow.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/InsetGroup.h"
#include "Kestrane/design/MarkTile.h"
#include "Kestrane/design/OnBrandGradient.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/design/SectionFoot.h"
#include "Kestrane/design/SectionHead.h"
#include "Kestrane/design/SignalDot.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/design/SmallPhoto.h"
#include "Kestrane/design/StateWord.h"
#include "Kestrane/design/StatusCard.h"
#include "Kestrane/design/StatusGlyph.h"
#include "Kestrane/design/Tile.h"
#include "Kestrane/design/ValueText.h"
#include "Kestrane/design/Wordmark.h"
#include "shared/JakartaWeight.h"
#include "shared/Palette.h"
#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"
