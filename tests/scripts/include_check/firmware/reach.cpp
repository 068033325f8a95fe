#include "transport/pass_through.h"           // allowed: a folder before it
#include "update/update_worker.h"             // forbidden: a folder after it
#include "platform/devices/sg/sg_device.h"    // forbidden: a backend
#include <QtWidgets/QDialog>                  // forbidden: Qt
