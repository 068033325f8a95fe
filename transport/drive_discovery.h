#pragma once
// The start-up list of supported drives: each letter C to Y opened, asked for its identity and
// closed again. Who shows the list (the dialog's drive list, a subcommand's report) fills it from
// the table; discovery touches no window.

#include <array>
#include <cstddef>

#include "transport/drive_protocol.h"

// An entry: the letter, ':', ' ', then INQUIRY bytes 8..35 (vendor, product, revision), ended by
// zeros; an entry whose first byte is 0 ends the list.
using DriveListEntry = std::array<unsigned char, protocol::DRIVE_LIST_ENTRY_SIZE>;
using DriveList = std::array<DriveListEntry, protocol::DRIVE_LIST_ENTRIES>;

// The vendor and model that the tool supports, as INQUIRY bytes 8..31 carry them.
constexpr int SUPPORTED_DRIVE_SLOTS = 2;
constexpr int SUPPORTED_DRIVE_SLOT_SIZE = 25;
extern const unsigned char g_SupportedDrives[SUPPORTED_DRIVE_SLOTS][SUPPORTED_DRIVE_SLOT_SIZE];

// Fills driveList from letters C to Y (entry i is item i of the list shown) and returns how many
// drives it found; leaves no handle open. The first entry's text ends after its revision.
int ListSupportedDrives(DriveList& driveList);
