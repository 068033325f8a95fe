/*
 * Reads the product version's four numbers from the program's resource table and writes each in
 * decimal.
 */
#include "app/program_version.h"

#include "platform/resources.h"
#include "resources/resource_table.h"

std::string VersionText() {
    const platform::WORD* version = ProgramResources().version->productVersion;
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]);
}
