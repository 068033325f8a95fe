#pragma once
// The headless backend as a subcommand runs it: nothing drawn, the log and the progress bar shown
// on standard error (ProgressDisplay), and the text of the last box that was not a question kept
// for the report.

#include <memory>
#include <string>

#include "app/command_progress.h"
#include "platform/headless/headless_backend.h"

class CommandBackend : public platform::headless::HeadlessBackend {
  public:
    // progress and lastBox outlive the backend.
    CommandBackend(std::unique_ptr<platform::headless::ActionSource> actions,
                   platform::headless::HeadlessOutputs outputs, ProgressDisplay& progress,
                   std::string& lastBox)
        : HeadlessBackend(std::move(actions), std::move(outputs)),
          m_progress(progress),
          m_lastBox(lastBox) {}

    void TextChanged(const platform::WindowObject& window) override;
    void PositionChanged(const platform::WindowObject& progress) override;
    void ShowMessageBox(const platform::MessageBoxRequest& request,
                        platform::MessageBoxAnswer answer) override;

  private:
    ProgressDisplay& m_progress;
    std::string& m_lastBox;
};
