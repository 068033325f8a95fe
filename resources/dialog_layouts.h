#pragma once
// The dialog layouts: the about box (100) and the main dialog (102), each in English and Japanese.

#include <span>

#include "platform/resources.h"

std::span<const platform::DialogTemplate> DialogLayouts();
