#pragma once
// velmtool's own dialogs in the Qt window: a folder with a firmware file as the current
// directory, drive E: on a simulated drive, the virtual clock, the chosen language, and the
// application's InitInstance on the user-interface thread.

#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "tests/platform/qt/qt_session.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"

namespace qttest {

struct Language {
    const char* name;    // "en", "ja": used in screenshot names
    const char* locale;  // LC_ALL
};

inline void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

constexpr Language kEnglish{"en", "C"};
constexpr Language kJapanese{"ja", "ja_JP.UTF-8"};

class UpdaterWindowTest : public testing::Test {
  protected:
    void TearDown() override;

    // Sets the scene and opens the main dialog; profile is drive E's (null: no drive at all).
    // Returns the dialog's window, or null when it did not open.
    platform::qt::QtDialog* Open(const Language& language,
                                 const nlohmann::json& profile = nlohmann::json::object());
    QtSession& Session() { return *m_session; }

    template <class Widget = QWidget>
    Widget* Control(int id) {
        return m_dialog != nullptr ? qobject_cast<Widget*>(m_dialog->ControlById(id)) : nullptr;
    }
    // Clicks a button of the message box shown now; false when no box came.
    bool AnswerBox(QMessageBox::StandardButton button);
    // The catalog text of id in the language the dialog opened in.
    std::string Catalog(int id) const;

    platform::qt::QtDialog* m_dialog = nullptr;

  private:
    testsupport::ScopedEnv m_env;
    std::optional<testsupport::TempFolder> m_folder;
    std::filesystem::path m_previous;
    std::optional<QtSession> m_session;
    bool m_japanese = false;
};

}  // namespace qttest
