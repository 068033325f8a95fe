// The skeleton that the Qt and Win32 backends share, under a toolkit of the test's own whose
// window thread is the test's thread: each dialog is made over the one open below it, every change
// reaches the dialog that holds the window in the toolkit's order, a message box is shown over
// its owner, and the person's input goes back to the user-interface thread.

#include "platform/window/window_thread_backend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/ui_thread.h"
#include "tests/support/small_dialog.h"

namespace {

using namespace platform;
using testsupport::SmallDialog;

std::string LayoutOf(const ToolkitDialog* dialog) {
    return dialog != nullptr ? std::to_string(dialog->LayoutId()) : "none";
}

// What the toolkit's windows were told, one line each, and the person's answers: Start in the
// main dialog, Escape in the about box, OK in the box, Close once the log says it is done.
// Window thread only.
class Person {
  public:
    std::vector<std::string> events;

    void Shown(const ToolkitDialog& dialog, const std::map<int, HWND>& controls) {
        events.push_back("shown " + LayoutOf(&dialog));
        if (dialog.LayoutId() == testsupport::kSmallDialogLayout) {
            const HWND start = controls.at(testsupport::kSmallStartButton);
            PostInput([start] { ClickButton(start); });
        } else {
            const HWND about = dialog.Handle();
            PostInput([about] { SendCancelCommand(about); });
        }
    }
    void LogShows(const ToolkitDialog& dialog, std::string text) {
        if (text == "done") {
            const HWND main = dialog.Handle();
            PostInput([main] { SendCancelCommand(main); });
        }
        events.push_back("log " + std::move(text));
    }
};

class RecordingDialog : public ToolkitDialog {
  public:
    RecordingDialog(const DialogSnapshot& snapshot, Person& person)
        : ToolkitDialog(snapshot), m_person(person) {
        for (const ControlSnapshot& control : snapshot.controls) {
            m_controls[control.id] = control.handle;
        }
    }
    ~RecordingDialog() override { m_person.events.push_back("ended " + LayoutOf(this)); }

    bool Holds(HWND handle) const override {
        if (handle == Handle()) {
            return true;
        }
        for (const auto& [id, control] : m_controls) {
            if (control == handle) {
                return true;
            }
        }
        return false;
    }
    void Open() override { m_person.Shown(*this, m_controls); }
    void SetText(HWND handle, const SharedText& text) override {
        if (handle == m_controls.at(testsupport::kSmallLogEdit)) {
            m_person.LogShows(*this, std::string(text.View()));
        }
    }
    void SetEnabled(HWND, bool) override {}
    void SetList(const ControlSnapshot&) override {}
    void SetProgress(const ControlSnapshot&) override {}
    void AddMenuItem(const MenuItem&) override {}
    void SetIcons(std::span<const unsigned char>, std::span<const unsigned char>) override {}

  private:
    Person& m_person;
    std::map<int, HWND> m_controls;  // by id; only the main dialog's ids are asked for
};

class TestThreadBackend : public WindowThreadBackend {
  public:
    Person person;

    // The window thread is the calling one: it runs handed-over work until the user-interface
    // thread has returned.
    void Run(const std::function<void()>& uiThreadMain) override {
        std::thread uiThread([&] {
            uiThreadMain();
            PostToWindowThread([this] { m_finished = true; });
        });
        while (!m_finished) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_work.empty(); });
            std::function<void()> work = std::move(m_work.front());
            m_work.pop_front();
            lock.unlock();
            work();
        }
        uiThread.join();
        Dialogs().CloseAll();
    }

  protected:
    void PostToWindowThread(std::function<void()> work) override {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
        m_changed.notify_one();
    }
    std::unique_ptr<ToolkitDialog> MakeDialog(const DialogSnapshot& dialog,
                                              ToolkitDialog* owner) override {
        person.events.push_back("made " + std::to_string(dialog.id) + " over " + LayoutOf(owner));
        return std::make_unique<RecordingDialog>(dialog, person);
    }
    void ShowMessageBoxOver(ToolkitDialog* owner, const MessageBoxRequest& request,
                            MessageBoxAnswer answer) override {
        person.events.push_back("box " + request.text + " over " + LayoutOf(owner));
        answer(IDOK);
    }
    void ShowFileDialogOver(ToolkitDialog*, const FileDialogRequest&,
                            FileDialogAnswer answer) override {
        answer(std::nullopt);
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_work;
    bool m_finished = false;  // window thread
};

TEST(WindowThreadBackendTest, ChangesReachTheirDialogOverItsOwnerInTheToolkitsOrder) {
    auto installed = std::make_unique<TestThreadBackend>();
    TestThreadBackend& backend = *installed;
    SetWindowBackend(std::move(installed));
    backend.Run([] {
        ui::UiScope scope;
        testsupport::RegisterSmallDialogResources();
        SmallDialog dialog;
        dialog.onStart = [](SmallDialog& started) {
            started.m_edtLog.SetWindowText("first");
            started.m_edtLog.SetWindowText("first\r\nsecond");
            testsupport::SmallAboutBox about;
            about.DoModal();
            const int answer = started.MessageBox("Sure?", "Small", MB_OKCANCEL);
            started.m_edtLog.SetWindowText(answer == IDOK ? "done" : "cancelled");
        };
        dialog.DoModal();
    });
    const std::vector<std::string> expected = {
        "made 500 over none",  "log ready",         "shown 500", "log first",
        "log first\r\nsecond", "made 501 over 500", "shown 501", "ended 501",
        "box Sure? over 500",  "log done",          "ended 500",
    };
    EXPECT_EQ(backend.person.events, expected);
    SetWindowBackend(nullptr);
}

}  // namespace
