/*
 * Sets the scene for velmtool's main dialog and tears it down again. Open sets the locale and
 * writes a firmware file into a fresh folder. It sets drive E from the profile and selects the
 * virtual clock, then makes that folder the current directory and starts the platform. Last, it
 * starts a QtSession running InitInstance and waits for layout 102. TearDown goes the other way:
 * it closes every window, ends the session, stops the platform and restores the directory.
 * AnswerBox and Catalog help with message boxes and texts.
 */
#include "tests/platform/qt/updater_window.h"

#include <QTest>

#include "platform/startup.h"
#include "resources/message_catalog.h"
#include "resources/resource_table.h"
#include "tools/firmware_generator.h"
#include "ui/updater_app.h"

namespace qttest {

platform::qt::QtDialog* UpdaterWindowTest::Open(const Language& language,
                                                const nlohmann::json& profile) {
    m_env.SetLocaleByLcAll(language.locale);
    // Remembered so Catalog returns the texts in the dialog's language.
    m_japanese = std::string(language.name) == "ja";
    m_folder.emplace(std::string("qt_") + language.name);
    std::string error;
    // Default fields written into the folder; an empty result means it failed, and error tells
    // why.
    const std::string written =
        tools::WriteFirmwareFile(tools::FirmwareFileFields{}, m_folder->Path().string(), "", error);
    EXPECT_FALSE(written.empty()) << error;
    // A null profile leaves VELM_DRIVES empty, so there is no drive. Any other profile is written
    // to e.json and named as "E=<path>".
    m_env.Set("VELM_DRIVES", profile.is_null() ? std::string()
                                               : "E=" + testsupport::WriteSimProfile(
                                                            *m_folder, "e.json", profile));
    m_env.Set("VELM_CLOCK", "virtual");
    // Saved so TearDown can go back; it stays empty if Open never got this far.
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder->Path());
    platform::RegisterResources(ProgramResources());
    // The environment must be set before the platform starts. On failure no session exists, so
    // TearDown skips CloseEverything.
    if (!platform::StartPlatform(error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    m_session.emplace();
    m_session->Start([] { theApp.InitInstance(); });
    m_dialog = m_session->WaitForDialog(102);
    if (m_dialog != nullptr) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog));
        // Initialisation has written the log last: once it is shown, the dialog is complete.
        m_session->Sync();
        // Also waits until the window icon offers at least two sizes.
        WaitFor([this] { return m_dialog->windowIcon().availableSizes().size() >= 2; });
    }
    return m_dialog;
}

void UpdaterWindowTest::TearDown() {
    if (m_session) {
        EXPECT_TRUE(m_session->CloseEverything());
    }
    // StopPlatform runs whether or not Open succeeded.
    m_session.reset();
    platform::StopPlatform();
    if (!m_previous.empty()) {
        std::filesystem::current_path(m_previous);
    }
}

bool UpdaterWindowTest::AnswerBox(QMessageBox::StandardButton button) {
    QMessageBox* box = m_session->WaitForMessageBox();
    // False when no box appeared or the box lacks that button.
    if (box == nullptr || box->button(button) == nullptr) {
        return false;
    }
    QTest::mouseClick(box->button(button), Qt::LeftButton);
    return true;
}

// Linear search of the catalog; an unknown id gives an empty string.
std::string UpdaterWindowTest::Catalog(int id) const {
    for (const platform::CatalogEntry& entry : MessageCatalog()) {
        if (static_cast<int>(entry.id) == id) {
            return m_japanese ? entry.japanese : entry.english;
        }
    }
    return {};
}

}  // namespace qttest
