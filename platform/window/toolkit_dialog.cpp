/*
 * PostInput drops the input when Post finds no user-interface thread running.
 */
#include "platform/window/toolkit_dialog.h"

#include "platform/window/ui_thread.h"

namespace platform {

void PostInput(std::function<void()> input) {
    ui::Post(std::move(input));
}

}  // namespace platform
