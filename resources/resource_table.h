#pragma once
// The program's resources (layouts, catalog, icon, version block) for registration at start-up.

#include "platform/resources.h"

const platform::ResourceTable& ProgramResources();
