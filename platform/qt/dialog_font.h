#pragma once
// The font a layout names, as this machine can show it, and the base units it gives. Qt thread.

#include <QFont>

#include "platform/resources.h"
#include "platform/window/dialog_units.h"

namespace platform::qt {

// The layout's point size at normal weight, upright. A face this machine lacks is replaced: a
// Japanese face by IPAPGothic (or another font that writes Japanese), any other by the
// application's font.
QFont DialogFont(const DialogTemplate& layout);

// Base units of the font: the 52 letters' width rounded as (width + 26) / 52, and its height.
BaseUnits DialogBaseUnits(const QFont& font);

}  // namespace platform::qt
