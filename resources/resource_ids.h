/*
 * Names each resource number the program uses: dialog layouts, the icon, control ids, a menu
 * command and the catalog texts. The catalog table lists its ids as bare numbers, so changing an
 * IDS_ value here without changing the matching catalog entry makes the name reach a different
 * text or none.
 */
#pragma once
// Ids of the program's resources: dialog layouts, controls, icon and catalog texts.

#include "platform/resources.h"

constexpr platform::UINT IDD_ABOUTBOX = 100;
constexpr platform::UINT IDD_UPDATER_DIALOG = 102;
constexpr platform::UINT IDR_MAINFRAME = 128;

// Control ids, which the layout tables use by name. 1004 and 1006 have no name here.
constexpr int IDC_DRIVE_LIST = 1000;
constexpr int IDC_OPEN_FILE = 1001;
constexpr int IDC_FILE_PATH = 1002;
constexpr int IDC_START = 1003;
constexpr int IDC_LOG = 1005;
constexpr int IDC_FILE_VERSION = 1007;
constexpr int IDC_DRIVE_VERSION = 1008;
constexpr int IDC_PROGRESS = 1009;

// A menu command id, separate from the catalog text id IDS_ABOUTBOX (101).
constexpr platform::UINT IDM_ABOUTBOX = 0x0010;

constexpr platform::UINT IDS_ABOUTBOX = 101;
constexpr platform::UINT IDS_DEVICE_OPEN_FAILED = 102;
constexpr platform::UINT IDS_DEVICE_OPEN_ERROR = 103;
constexpr platform::UINT IDS_SELECT_FIRMWARE_FILE = 104;
// Its English text is the same "Update stopped" that 107, 109, 111 and 133 carry.
constexpr platform::UINT IDS_FILE_OPEN_CAPTION = 105;
constexpr platform::UINT IDS_IMPROPER_HARDWARE = 106;
constexpr platform::UINT IDS_IMPROPER_HARDWARE_CAPTION = 107;
constexpr platform::UINT IDS_DOWNGRADE_REFUSED = 108;
constexpr platform::UINT IDS_DOWNGRADE_CAPTION = 109;
constexpr platform::UINT IDS_DISC_IN_DRIVE = 110;
constexpr platform::UINT IDS_DISC_IN_DRIVE_CAPTION = 111;
// Ids 113 to 117 each repeat a box text with a leading line break: 113 pairs with 102, 114 with
// 104, 115 with 106, 116 with 108 and 117 with 110. In the same way, 125 repeats 123 and 134
// repeats 132.
constexpr platform::UINT IDS_LOG_DEVICE_OPEN_FAILED = 113;
constexpr platform::UINT IDS_LOG_SELECT_FIRMWARE_FILE = 114;
constexpr platform::UINT IDS_LOG_IMPROPER_HARDWARE = 115;
constexpr platform::UINT IDS_LOG_DOWNGRADE_REFUSED = 116;
constexpr platform::UINT IDS_LOG_DISC_IN_DRIVE = 117;
constexpr platform::UINT IDS_LOG_PREPARING = 118;
constexpr platform::UINT IDS_LOG_DONE = 119;
constexpr platform::UINT IDS_LOG_KERNEL_PART = 120;
constexpr platform::UINT IDS_LOG_NORMAL_PART = 121;
constexpr platform::UINT IDS_LOG_RESTARTING = 122;
constexpr platform::UINT IDS_ALREADY_UPDATED = 123;
constexpr platform::UINT IDS_ALREADY_UPDATED_CAPTION = 124;
constexpr platform::UINT IDS_LOG_ALREADY_UPDATED = 125;
constexpr platform::UINT IDS_LOG_COMPLETE = 126;
constexpr platform::UINT IDS_LOG_NEW_VERSION = 127;
constexpr platform::UINT IDS_LOG_NEW_VERSION_END = 128;
constexpr platform::UINT IDS_LOG_REBOOT = 129;
constexpr platform::UINT IDS_LOG_KERNEL_MODE = 130;
constexpr platform::UINT IDS_LOG_NO_RESPONSE = 131;
constexpr platform::UINT IDS_TRANSFER_ERROR = 132;
constexpr platform::UINT IDS_TRANSFER_ERROR_CAPTION = 133;
constexpr platform::UINT IDS_LOG_TRANSFER_ERROR = 134;
constexpr platform::UINT IDS_ATTENTION_HEADING = 135;
constexpr platform::UINT IDS_ATTENTION_POWER = 136;
constexpr platform::UINT IDS_ATTENTION_APPLICATIONS = 137;
constexpr platform::UINT IDS_ATTENTION_WINDOWS = 138;
constexpr platform::UINT IDS_ATTENTION_DISC = 139;
