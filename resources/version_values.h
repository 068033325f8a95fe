#pragma once
// The version block's values, read by the program's own version block (resource_table.cpp) and
// by the Windows edition's VERSIONINFO resource (windows/velmtool.rc). The resource compiler
// knows only the preprocessor, hence macros. Texts are UTF-8.

#include "resources/version_numbers.h"

#define VELM_INTERNAL_NAME "velmtool"
#define VELM_PRODUCT_NAME_ENGLISH "velmtool"
#define VELM_PRODUCT_NAME_JAPANESE "velmtool ｱﾌﾟﾘｹｰｼｮﾝ"
#define VELM_FILE_DESCRIPTION "MRX-270 firmware update tool"
#define VELM_FILE_FLAGS_MASK 0x3F
#define VELM_FILE_FLAGS 0
#define VELM_FILE_OS 4   /* 32-bit Windows */
#define VELM_FILE_TYPE 1 /* an application */
#define VELM_FILE_SUBTYPE 0
#define VELM_STRING_TABLE_KEY "040904b0"
#define VELM_TRANSLATION 0x0409, 0x04B0
#define VELM_ORIGINAL_FILENAME "velmtool"
#define VELM_LEGAL_COPYRIGHT ""
