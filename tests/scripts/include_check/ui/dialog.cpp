#include "platform/window.h"      // allowed: the window is the dialog's
#include "update/start_command.h" // allowed
#include "app/command_run.h"      // forbidden: the program
#include "platform/qt/qt_window.h" // forbidden: a backend
