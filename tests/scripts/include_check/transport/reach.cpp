#include "platform/device.h"            // allowed
#include "platform/window.h"            // forbidden: the window
#include "platform/window/layout.h"     // forbidden: the window's own folder
#include "firmware/firmware_naming.h"   // forbidden: a folder after it
#include <QWidget>                      // forbidden: Qt
#include <nlohmann/json.hpp>            // forbidden: JSON belongs to the backends
