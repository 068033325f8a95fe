#pragma once
// The message catalog: ids 101 to 139 (112 absent), English and Japanese, UTF-8.

#include <span>

#include "platform/resources.h"

std::span<const platform::CatalogEntry> MessageCatalog();
