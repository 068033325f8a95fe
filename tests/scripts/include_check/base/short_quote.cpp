#include "base/short_quote.h"  // allowed
#include "platform/files.h"    // forbidden: every layer includes base/, so it includes none
