/*
 * Drives the headless window toolkit through a small dialog. StepBackend stands in for the screen,
 * records what the toolkit reports as short text lines, and on each idle turn runs the next queued
 * step inside the modal loop. Tests queue steps, call DoModal, and check the Win32-like behaviour
 * of combo boxes, progress bars, message routing, window texts, system menus, icons, catalog
 * strings and calls from worker threads. SetUp installs the SmallDialog resources and a fresh
 * backend before each test, and TearDown removes it, so no steps or events carry over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <thread>

#include "platform/window.h"
#include "platform/window/window_backend.h"
#include "tests/support/scoped_env.h"
#include "tests/support/small_dialog.h"

namespace {

using namespace platform;
using testsupport::SmallDialog;

// Runs the test's steps on the user-interface thread at idle turns; with none left it waits while
// holdOpen is set, else ends the innermost dialog with -2, so that no test can hang.
class StepBackend : public WindowBackend {
  public:
    // Actions queued by a test, run one per idle turn in the order they were pushed.
    std::deque<std::function<void()>> steps;
    // What the toolkit reported, one string per callback in arrival order, in the form the tests
    // compare against.
    std::vector<std::string> events;
    // The thread each TextChanged call arrived on, used to check that text set from a worker
    // reaches the backend on the user-interface thread.
    std::vector<std::thread::id> textThreads;
    // What every message box answers unless a test changes it.
    int boxAnswer = IDOK;
    // Keeps the dialog running with no steps left, for tests where another thread ends it.
    bool holdOpen = false;

    void DialogCreated(const WindowObject& dialog) override {
        // Dialogs nest, so open is a stack: pushed here, popped in DialogEnded, and Idle ends the
        // one on top. An HWND is a pointer to the WindowObject, so the reported object is turned
        // back into its handle.
        open.push_back(const_cast<HWND>(&dialog));
        events.push_back("dialog " + std::to_string(dialog.id));
    }
    void DialogEnded(const WindowObject& dialog) override {
        open.pop_back();
        events.push_back("end " + std::to_string(dialog.id) + " " + std::to_string(dialog.result));
    }
    void TextChanged(const WindowObject& window) override {
        textThreads.push_back(std::this_thread::get_id());
        events.push_back("text " + std::to_string(window.id) + " " + window.text);
    }
    void ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer) override {
        events.push_back("box " + request.caption + "|" + request.text);
        // The answer is given at once, before this returns.
        answer(boxAnswer);
    }
    void ShowFileDialog(const FileDialogRequest&, FileDialogAnswer answer) override {
        // Every file dialog is answered as cancelled.
        answer(std::nullopt);
    }
    IdleResult Idle() override {
        if (!steps.empty()) {
            // The step is taken off the queue before it runs, so a step that opens a nested modal
            // loop does not run itself again there.
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
        } else if (holdOpen) {
            // Wait is returned only here, while holdOpen asks to keep the dialog open with nothing
            // queued.
            return IdleResult::Wait;
        } else if (!open.empty()) {
            // The attached object is taken as a CDialog. Ending with -2 marks, in a test's result,
            // that the backend rather than a step ended the dialog.
            static_cast<CDialog*>(open.back()->attached)->EndDialog(-2);
        }
        return IdleResult::Again;
    }

  private:
    // Dialogs still open, newest last.
    std::vector<HWND> open;
};

class WindowToolkit : public ::testing::Test {
  protected:
    void SetUp() override {
        // Layouts for SmallDialog must exist before any DoModal; without one, DoModal returns -1,
        // as the missing-layout test shows.
        testsupport::RegisterSmallDialogResources();
        auto owned = std::make_unique<StepBackend>();
        // The toolkit owns the backend; the test keeps a plain pointer that stays valid until
        // TearDown replaces it.
        backend = owned.get();
        SetWindowBackend(std::move(owned));
    }
    void TearDown() override { SetWindowBackend(nullptr); }

    // Runs the dialog with step as the person's one action.
    INT_PTR Run(std::function<void()> step) {
        // Only one step is queued. Once it has run, and nothing holds the dialog open, the next
        // idle turn ends it with -2, which DoModal returns.
        backend->steps.push_back(std::move(step));
        return dialog.DoModal();
    }

    StepBackend* backend = nullptr;
    SmallDialog dialog;
};

// One message for the combo box: index goes in wParam, text in lParam, and result is what
// SendMessage must return.
struct ComboOp {
    UINT msg;
    int index;
    const char* text;
    LRESULT result;
};

// A run of messages and the combo state expected after it: the item list, the selected index and
// the field text.
struct ComboCase {
    const char* name;
    std::vector<ComboOp> ops;
    std::vector<std::string> items;
    int selection;
    const char* field;
};

TEST_F(WindowToolkit, ComboItemsStayWhereTheyAreInserted) {
    // The dialog starts with "D: first", "E: second" and item 0 selected.
    const ComboCase cases[] = {
        {"the sort style does not reorder, -1 appends",
         {{CB_INSERTSTRING, -1, "A: last", 2}, {CB_INSERTSTRING, 1, "Z: middle", 1}},
         {"D: first", "Z: middle", "E: second", "A: last"},
         0,
         "D: first"},
        {"an insert past the end fails and changes nothing",
         {{CB_INSERTSTRING, 3, "X:", CB_ERR}},
         {"D: first", "E: second"},
         0,
         "D: first"},
        {"an insert before the selection keeps the same item selected",
         {{CB_SETCURSEL, 1, nullptr, 1},
          {CB_INSERTSTRING, 0, "C:", 0},
          {CB_GETCURSEL, 0, nullptr, 2}},
         {"C:", "D: first", "E: second"},
         2,
         "E: second"},
        {"deleting the selected item leaves none selected",
         {{CB_DELETESTRING, 0, nullptr, 1}, {CB_GETCURSEL, 0, nullptr, CB_ERR}},
         {"E: second"},
         -1,
         "D: first"},
        {"deleting before the selection follows the item",
         {{CB_SETCURSEL, 1, nullptr, 1}, {CB_DELETESTRING, 0, nullptr, 1}},
         {"E: second"},
         0,
         "E: second"},
        {"deleting out of range fails",
         {{CB_DELETESTRING, 2, nullptr, CB_ERR}},
         {"D: first", "E: second"},
         0,
         "D: first"},
        {"selecting out of range clears the selection",
         {{CB_SETCURSEL, 5, nullptr, CB_ERR}, {CB_GETCURSEL, 0, nullptr, CB_ERR}},
         {"D: first", "E: second"},
         -1,
         ""},
        {"reset empties the list and its field",
         {{CB_RESETCONTENT, 0, nullptr, 0}, {CB_GETCOUNT, 0, nullptr, 0}},
         {},
         -1,
         ""},
    };
    for (const ComboCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new dialog for each row, so every row starts from the same two items with item 0
        // selected.
        SmallDialog fresh;
        // The step captures row and fresh by reference; both outlive it because DoModal returns
        // only after the step has run.
        backend->steps.push_back([&] {
            for (const ComboOp& op : row.ops) {
                EXPECT_EQ(fresh.m_cmbDrive.SendMessage(op.msg, static_cast<WPARAM>(op.index),
                                                       reinterpret_cast<LPARAM>(op.text)),
                          op.result);
            }
            HWND combo = fresh.m_cmbDrive.m_hWnd;
            // State is read straight from the window object behind the HWND, not through messages,
            // so the checks do not lean on the getters being tested.
            EXPECT_EQ(combo->items, row.items);
            EXPECT_EQ(combo->selection, row.selection);
            // The field text does not always follow the selection: deleting the selected item
            // leaves "D: first" with selection -1, while an out-of-range CB_SETCURSEL empties the
            // field.
            EXPECT_EQ(combo->text, row.field);
        });
        fresh.DoModal();
    }
}

TEST_F(WindowToolkit, ProgressPositionStaysInRangeAndCallsReturnThePreviousOne) {
    Run([&] {
        CProgressCtrl& bar = dialog.m_ctlProgress;
        // Each call returns the position before it: 0 before the first set, then 22 before adding
        // 2.
        EXPECT_EQ(bar.SendMessage(PBM_SETPOS, 22), 0);
        EXPECT_EQ(bar.SendMessage(PBM_DELTAPOS, 2), 22);
        // 150 lies above the default 0..100 range and is clamped to 100; the call returns the
        // earlier 24.
        EXPECT_EQ(bar.SendMessage(PBM_SETPOS, 150), 24);
        EXPECT_EQ(bar.SendMessage(PBM_GETPOS), 100);
        // -130 travels as a wrapped WPARAM. The following 0 shows it is taken as a signed step, so
        // 100 - 130 is clamped at the low end.
        EXPECT_EQ(bar.SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(-130)), 100);
        EXPECT_EQ(bar.SendMessage(PBM_GETPOS), 0);
        // A smaller range pulls the position in; the old range comes back as low | high << 16.
        bar.SendMessage(PBM_SETPOS, 90);
        // The old range comes back as 0 | 100 << 16. The position 90 lies above the new high of
        // 50, so it is pulled in to 50.
        EXPECT_EQ(bar.SendMessage(PBM_SETRANGE32, 10, 50), 100 << 16);
        EXPECT_EQ(bar.SendMessage(PBM_GETPOS), 50);
    });
}

TEST_F(WindowToolkit, MessagesReachTheirHandlersOrTheDefaultHandling) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool ends;  // the dialog ends through its cancel handling
        // How often OnCancel, OnOK and the start button's handler ran.
        int cancels, oks, starts;
        std::vector<UINT> otherSysCommands;
        // What the about box returned: -2 when the backend ended that nested dialog, 0 when no
        // about box opened.
        INT_PTR aboutResult;
    };
    // Both 16 and 31 open the about box because 31 is 16 | 0xF. The nested about dialog is ended
    // by the backend with -2, and then the outer dialog is ended with -2 as well.
    const Case cases[] = {
        {"system command 16 opens the about box", WM_SYSCOMMAND, 16, false, 0, 0, 0, {}, -2},
        {"so does 31, by its upper bits", WM_SYSCOMMAND, 31, false, 0, 0, 0, {}, -2},
        {"the window's close command is the cancel command",
         WM_SYSCOMMAND,
         SC_CLOSE,
         true,
         1,
         0,
         0,
         {SC_CLOSE},
         0},
        {"another system command gets the default handling",
         WM_SYSCOMMAND,
         SC_MOVE,
         false,
         0,
         0,
         0,
         {SC_MOVE},
         0},
        {"IDOK goes to OnOK", WM_COMMAND, IDOK, false, 0, 1, 0, {}, 0},
        {"IDCANCEL goes to OnCancel", WM_COMMAND, IDCANCEL, true, 1, 0, 0, {}, 0},
        {"a mapped button click", WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), false, 0, 0, 1, {}, 0},
        {"a command nobody handles does nothing", WM_COMMAND, 1234, false, 0, 0, 0, {}, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SmallDialog fresh;
        // Counts start-button clicks through SmallDialog's onStart hook.
        int starts = 0;
        fresh.onStart = [&](SmallDialog&) { ++starts; };
        // OnOK ends the dialog too; count it and let the second step tell who ended it.
        backend->steps.push_back([&] { SendMessageA(fresh.m_hWnd, row.message, row.wParam, 0); });
        const INT_PTR result = fresh.DoModal();
        EXPECT_EQ(fresh.cancelCount, row.cancels);
        EXPECT_EQ(fresh.okCount, row.oks);
        EXPECT_EQ(starts, row.starts);
        EXPECT_EQ(fresh.otherSysCommands, row.otherSysCommands);
        EXPECT_EQ(fresh.aboutResult, row.aboutResult);
        // The result shows who ended the dialog: IDCANCEL for cancel handling, IDOK for OnOK,
        // otherwise -2 from the backend.
        EXPECT_EQ(result, row.ends ? IDCANCEL : row.oks ? IDOK : -2);
    }
}

TEST_F(WindowToolkit, TextsAreCutToTheBufferAndDeadWindowsAreHarmless) {
    HWND log = nullptr;
    Run([&] {
        log = dialog.m_edtLog.m_hWnd;
        dialog.m_edtLog.SetWindowText("0123456789");
        char buffer[6];
        std::memset(buffer, 'x', sizeof buffer);
        // The 6-byte buffer takes 5 characters and the terminating zero, so 5 is returned. The
        // length call below still reports all 10.
        EXPECT_EQ(GetWindowTextA(log, buffer, sizeof buffer), 5);
        EXPECT_STREQ(buffer, "01234");
        EXPECT_EQ(GetWindowTextLengthA(log), 10);
        // A zero-size buffer gets nothing and the call returns 0.
        EXPECT_EQ(GetWindowTextA(log, buffer, 0), 0);
        EXPECT_EQ(dialog.m_edtLog.GetWindowText(), "0123456789");
    });
    // The dialog is gone: its members are unbound and its windows refuse every call.
    EXPECT_EQ(dialog.m_edtLog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    // The saved handle still names the dead window; each call on it fails or returns zero.
    EXPECT_FALSE(SetWindowTextA(log, "late"));
    EXPECT_EQ(SendMessageA(log, PBM_SETPOS, 1, 0), 0);
    EXPECT_FALSE(EnableWindow(log, FALSE));
    char buffer[4] = "abc";
    EXPECT_EQ(GetWindowTextA(log, buffer, sizeof buffer), 0);
    // Even for a dead window the buffer is emptied rather than left holding "abc".
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetDlgItem(log, 1005), nullptr);
}

TEST_F(WindowToolkit, SystemMenuAndIcons) {
    Run([&] {
        HWND window = dialog.m_hWnd;
        // Two entries: one with command 0, and the about item with command 16, the same command
        // the routing test sends to open the about box.
        ASSERT_EQ(window->systemMenu.size(), 2u);
        EXPECT_EQ(window->systemMenu[0].command, 0u);
        EXPECT_EQ(window->systemMenu[1].command, 16u);
        EXPECT_EQ(window->systemMenu[1].text, "&About Small...");
        // Controls have no system menu.
        EXPECT_EQ(dialog.m_btnStart.GetSystemMenu(FALSE), nullptr);
        // Any pointer serves as an icon handle; only identity is compared.
        HICON icon = reinterpret_cast<HICON>(&dialog);
        // SetIcon returns the previous large icon: none at first, then the one just set. The small
        // icon stays unset.
        EXPECT_EQ(dialog.SetIcon(icon, TRUE), nullptr);
        EXPECT_EQ(dialog.SetIcon(icon, TRUE), icon);
        EXPECT_EQ(window->smallIcon, nullptr);
    });
}

TEST_F(WindowToolkit, MissingLayoutEndsDoModalWithMinusOne) {
    // 9999 has no registered layout, so DoModal fails before creating anything and the backend
    // sees no event.
    CDialog unknown(9999);
    EXPECT_EQ(unknown.DoModal(), -1);
    EXPECT_TRUE(backend->events.empty());
}

TEST_F(WindowToolkit, CatalogTextFollowsTheResourceLanguage) {
    struct Case {
        const char* name;
        const char* lcAll;
        UINT id;
        int bufferSize;
        const char* text;
    };
    const Case cases[] = {
        {"English", "C", 101, 64, "&About Small..."},
        {"Japanese", "ja_JP.UTF-8", 101, 64, "Smallについて(&A)..."},
        {"a missing id is the empty text", "C", 999, 64, ""},
        {"the buffer bounds the copy", "C", 101, 4, "&Ab"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        testsupport::ScopedEnv env;
        // Rows change LC_ALL and expect different texts, so the language is read again for each
        // row.
        env.Set("LC_ALL", row.lcAll);
        char buffer[64];
        // The return is the count of bytes copied without the terminator. With a 4-byte buffer,
        // "&Ab" and 3. A missing id gives 0 and an empty buffer.
        EXPECT_EQ(LoadStringA(row.id, buffer, row.bufferSize),
                  static_cast<int>(std::strlen(row.text)));
        EXPECT_STREQ(buffer, row.text);
    }
}

TEST_F(WindowToolkit, WorkerCallsAreCarriedOutOnTheUserInterfaceThreadInOrder) {
    std::thread worker;
    int answer = 0;
    // holdOpen keeps the dialog running after the only step, which just starts the worker and
    // returns; the worker ends the dialog itself with 7.
    backend->holdOpen = true;
    Run([&] {
        worker = std::thread([&] {
            // Each of these calls runs on the user-interface thread. MessageBox holds the worker
            // until the backend's answer, IDOK by default, comes back.
            SetWindowTextA(GetDlgItem(dialog.m_hWnd, 1005), "one");
            answer = dialog.MessageBox("question", "caption", MB_OKCANCEL);
            dialog.m_edtLog.SetWindowText("two");
            dialog.EndDialog(7);
        });
    });
    // Joined after DoModal returns, which needs EndDialog(7) to have been carried out first.
    worker.join();
    EXPECT_EQ(answer, IDOK);
    // Only the last four events are compared, since creating the dialog adds events before them.
    // 500 is the id the backend reports for SmallDialog.
    const std::vector<std::string> tail(backend->events.end() - 4, backend->events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"text 1005 one", "box caption|question",
                                              "text 1005 two", "end 500 7"}));
    // Every text change, including those the worker made, was reported on this thread, the one
    // that ran the modal loop.
    for (std::thread::id id : backend->textThreads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST_F(WindowToolkit, BoxesWithoutCancelButtonAnswerOk) {
    backend->boxAnswer = IDCANCEL;
    // No dialog is open; the box goes straight to the backend. Without a cancel button the result
    // is IDOK even though the backend answers IDCANCEL; with one, the backend's answer is passed
    // on.
    EXPECT_EQ(MessageBoxA(nullptr, "t", nullptr, MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "t", nullptr, MB_OKCANCEL), IDCANCEL);
    // A null caption is shown as "Error".
    EXPECT_EQ(backend->events.back(), "box Error|t");
}

}  // namespace
