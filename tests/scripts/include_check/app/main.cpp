#include "platform/qt/qt_window.h"  // allowed: the program picks the toolkit
#include "ui/updater_app.h"         // allowed
