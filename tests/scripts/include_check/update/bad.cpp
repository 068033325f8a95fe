#include "update/bad.h"  // allowed: its own folder
#include <vector>         // allowed: the standard library

#include "firmware/firmware_layout.h"  // allowed: a folder before it
#include "platform/files.h"            // allowed: a top-level platform header
#include "ui/updater_dlg.h"             // forbidden: the user interface
// #include "ui/progress_log.h" is no include: a comment
/* #include "app/main.h"
   neither is this */
#include "../ui/progress_log.h"  // forbidden: the user interface, by a relative path
