#include "base/short_quote.h"     // allowed
#include "simdrive/sense_data.h"  // allowed
#include "platform/clock.h"       // forbidden: the platform
