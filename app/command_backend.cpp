#include "app/command_backend.h"

#include "resources/resource_ids.h"

void CommandBackend::TextChanged(const platform::WindowObject& window) {
    HeadlessBackend::TextChanged(window);
    if (window.id == IDC_LOG) {
        m_progress.Log(window.text);
    }
}

void CommandBackend::PositionChanged(const platform::WindowObject& progress) {
    HeadlessBackend::PositionChanged(progress);
    m_progress.Progress(progress.position);
}

void CommandBackend::ShowMessageBox(const platform::MessageBoxRequest& request,
                                    platform::MessageBoxAnswer answer) {
    // The confirmation asks; every other box explains why the update stopped or what it found.
    if ((request.type & 0xF) != platform::MB_OKCANCEL) {
        m_lastBox = request.text;
    }
    HeadlessBackend::ShowMessageBox(request, std::move(answer));
}
