/*
 * Runs a small test dialog modally under the headless window backend and checks the three outputs
 * the backend writes: a JSON-lines transcript, a terminal view and an errors stream. Actions come
 * from a parsed script, a stream or the test itself. The fixture shares those streams with each
 * backend it installs, so the test can read them after DoModal returns. FedActions and
 * WatchedBackend let a test feed actions from its own thread while the dialog runs on another.
 * Worker starts threads through CreateThread so that their window calls, message boxes included,
 * also go through the backend. TearDown waits for those threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/headless/headless_backend.h"
#include "platform/threads.h"
#include "tests/support/small_dialog.h"

namespace {

using namespace platform;
using namespace platform::headless;
using testsupport::SmallDialog;

// Actions handed over by the test while the dialog runs on another thread.
class FedActions : public ActionSource {
  public:
    // Parses one action line and queues it, then wakes the UI thread so that a pending Peek is
    // retried. A line that fails to parse stops the test here.
    void Feed(const std::string& line) {
        std::optional<Action> action;
        std::string error;
        ASSERT_TRUE(ParseActionLine(line, action, error)) << error;
        {
            std::lock_guard lock(m_mutex);
            m_actions.push_back(*action);
        }
        WakeUiThread();
    }
    // Marks the feed as finished. Peek reports End only once the queue has also drained.
    void End() {
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        WakeUiThread();
    }
    // Hands out the front action without removing it, so the same action is seen again until Take.
    // Pending tells the caller to wait for more.
    State Peek(Action& next) override {
        std::lock_guard lock(m_mutex);
        if (m_actions.empty()) {
            return m_ended ? State::End : State::Pending;
        }
        next = m_actions.front();
        return State::Ready;
    }
    // Removes the action last handed out by Peek. It must follow a Peek that returned Ready,
    // because the queue is not checked for emptiness here.
    void Take() override {
        std::lock_guard lock(m_mutex);
        m_actions.pop_front();
    }

  private:
    // Guards both the queue and m_ended, which the test thread writes and the UI thread reads.
    std::mutex m_mutex;
    std::deque<Action> m_actions;
    bool m_ended = false;
};

// The headless backend, telling the test when a message box has been put to the person.
class WatchedBackend : public HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    // Atomic because the test thread polls it while the worker thread sets it.
    std::atomic<bool> boxShown{false};
    void ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer) override {
        // Set before the base class handles the request, so the test can see that the box was put
        // before any answer is fed.
        boxShown = true;
        HeadlessBackend::ShowMessageBox(request, std::move(answer));
    }
};

// A worker made by CreateThread: runs its body, which reaches the dialog only through window calls.
struct Worker {
    std::function<void()> body;
    // The CreateThread entry point. self is the Worker passed to Start, which must stay alive
    // until body returns.
    static DWORD Main(void* self) {
        static_cast<Worker*>(self)->body();
        return 0;
    }
    // The thread is not joined here, so TearDown's WaitForThreadsToFinish is what keeps it from
    // outliving the test.
    void Start() { ASSERT_NE(CreateThread(nullptr, 0, &Worker::Main, this, 0, nullptr), nullptr); }
};

class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::RegisterSmallDialogResources();
        testsupport::RegisterSmallDialogScriptWords();
    }
    void TearDown() override {
        SetWindowBackend(nullptr);
        // Workers end before the dialog does; make sure none outlives its test, end observer
        // included.
        WaitForThreadsToFinish();
    }

    // Each backend gets the same three shared streams, so what it wrote stays readable here after
    // it is replaced or removed.
    HeadlessOutputs Outputs() { return HeadlessOutputs{transcript, view, errors}; }

    // Runs the dialog on this thread with a checked script.
    void Run(const std::string& script) {
        std::vector<Action> actions;
        std::string error;
        // A script that fails to parse stops the test before any backend is installed.
        ASSERT_TRUE(ParseScript(script, actions, error)) << error;
        SetWindowBackend(std::make_unique<HeadlessBackend>(MakeScriptActions(actions), Outputs()));
        // Blocks this thread until the dialog ends.
        dialog.DoModal();
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(transcript->str());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // The transcript from the first line equal to first on.
    std::vector<std::string> LinesFrom(const std::string& first) const {
        std::vector<std::string> lines = Lines();
        // If no line equals first, start is end and the result is empty, so a missing line shows
        // up as a failed comparison.
        auto start = std::find(lines.begin(), lines.end(), first);
        return std::vector<std::string>(start, lines.end());
    }

    std::shared_ptr<std::ostringstream> transcript = std::make_shared<std::ostringstream>();
    std::shared_ptr<std::ostringstream> view = std::make_shared<std::ostringstream>();
    std::shared_ptr<std::ostringstream> errors = std::make_shared<std::ostringstream>();
    SmallDialog dialog;
};

TEST_F(HeadlessRun, TranscriptRecordsTheDialogAndThePersonInOrder) {
    int selectionAfterTyping = 0;
    // onStart runs when Start is clicked, after select 1 and type X:, so it sees the selection
    // that typing left behind.
    dialog.onStart = [&](SmallDialog& d) {
        selectionAfterTyping = static_cast<int>(d.m_cmbDrive.SendMessage(CB_GETCURSEL));
    };
    Run("select 1\ntype X:\nstart\nabout\nclose\n");
    // The dialog's opening lines come first. After them each action's effect follows in script
    // order: select moves to item 1, type sets the text, about opens and ends a second dialog, and
    // close ends the main one.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           R"({"ev":"dialog","id":500})",
                           R"({"ev":"menu","cmd":0,"text":""})",
                           R"({"ev":"menu","cmd":16,"text":"&About Small..."})",
                           R"({"ev":"range","lo":0,"hi":100})",
                           R"({"ev":"progress","pos":0})",
                           R"({"ev":"list","op":"reset"})",
                           R"({"ev":"list","op":"insert","pos":0,"text":"D: first"})",
                           R"({"ev":"list","op":"insert","pos":1,"text":"E: second"})",
                           R"({"ev":"list","op":"select","pos":0})",
                           R"({"ev":"text","id":1005,"text":"ready"})",
                           R"({"ev":"list","op":"select","pos":1})",
                           R"({"ev":"text","id":1000,"text":"X:"})",
                           R"({"ev":"dialog","id":501})",
                           R"({"ev":"end","id":501,"result":1})",
                           R"({"ev":"end","id":500,"result":2})",
                       }));
    // Typing text into the drive list leaves it with no selected item.
    EXPECT_EQ(selectionAfterTyping, CB_ERR);
    EXPECT_EQ(errors->str(), "");
}

TEST_F(HeadlessRun, ActionsTheDialogCannotTakeDoNothingAndSaySo) {
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"an item past the end", "select 5\n", "line 1: select 5: the drive list has 2 items"},
        {"Start while it is disabled", "start\nstart\n",
         "line 2: start: the Start button is disabled"},
        {"typing into a disabled list", "start\n\ntype E:\n",
         "line 3: type E:: the drive list is disabled"},
        {"an answer with no box open", "ok\n", "line 1: ok: no message box is open"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        *errors = std::ostringstream();
        *transcript = std::ostringstream();
        // Each row uses its own dialog, whose Start handler disables both Start and the drive
        // list, so a second start or a later type hits a disabled control.
        SmallDialog fresh;
        fresh.onStart = [](SmallDialog& d) {
            d.m_btnStart.EnableWindow(FALSE);
            d.m_cmbDrive.EnableWindow(FALSE);
        };
        std::vector<Action> actions;
        std::string error;
        ASSERT_TRUE(ParseScript(row.script, actions, error));
        SetWindowBackend(std::make_unique<HeadlessBackend>(MakeScriptActions(actions), Outputs()));
        fresh.DoModal();
        // A refused action is reported as one errors line ending in "; nothing happens", and the
        // dialog still ends, leaving no window.
        EXPECT_EQ(errors->str(), std::string(row.error) + "; nothing happens\n");
        EXPECT_EQ(fresh.m_hWnd, nullptr);
        // A refused select 5 must never reach the list.
        EXPECT_EQ(transcript->str().find(R"("op":"select","pos":5)"), std::string::npos);
    }
}

TEST_F(HeadlessRun, MessageBoxTakesItsAnswerFromTheNextLine) {
    struct Case {
        const char* name;
        UINT style;
        const char* script;
        int answer;
        int selection;  // the drive list after the run: shows whether a later line still ran
    };
    // With no line left, the box takes its default: Cancel for OK/Cancel and OK for an OK box. A
    // cancel line on an OK box is still consumed. A line that is not an answer, such as select 1,
    // is left in place: the box is cancelled and the select then runs.
    const Case cases[] = {
        {"ok answers an OK/Cancel box", MB_OKCANCEL, "start\nok\n", IDOK, 0},
        {"cancel answers it", MB_OKCANCEL, "start\ncancel\n", IDCANCEL, 0},
        {"no line left: an OK/Cancel box is cancelled", MB_OKCANCEL, "start\n", IDCANCEL, 0},
        {"no line left: an OK box is answered OK", MB_OK, "start\n", IDOK, 0},
        {"cancel on an OK box is taken and gives OK", MB_OK, "start\ncancel\n", IDOK, 0},
        {"a line that is no answer stays for later", MB_OKCANCEL, "start\nselect 1\n", IDCANCEL, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        *errors = std::ostringstream();
        *transcript = std::ostringstream();
        SmallDialog fresh;
        int answer = 0;
        fresh.onStart = [&](SmallDialog& d) { answer = d.MessageBox("Go?", "Confirm", row.style); };
        std::vector<Action> actions;
        std::string error;
        ASSERT_TRUE(ParseScript(row.script, actions, error));
        SetWindowBackend(std::make_unique<HeadlessBackend>(MakeScriptActions(actions), Outputs()));
        fresh.DoModal();
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(errors->str(), "");
        // The box line records caption, text, style and the answer given, and it must end the
        // transcript line.
        const std::string box = R"({"ev":"box","caption":"Confirm","text":"Go?","style":)" +
                                std::to_string(row.style) + R"(,"answer":)" +
                                std::to_string(row.answer) + "}";
        EXPECT_NE(transcript->str().find(box + "\n"), std::string::npos) << transcript->str();
        const std::string select = R"({"ev":"list","op":"select","pos":1})";
        EXPECT_EQ(transcript->str().find(select) != std::string::npos, row.selection == 1);
    }
}

TEST_F(HeadlessRun, OpenPicksAFullPathAndOpenCancelCancels) {
    // The open path is relative, so it is made full against the current directory. open-cancel
    // follows and records a null path.
    Run("open fw/a b.bin\nopen-cancel\n");
    // In the system's own separators, as a JSON string (a Windows path's backslashes escaped).
    const std::string full =
        nlohmann::json((std::filesystem::current_path() / "fw" / "a b.bin").string()).dump();
    // The picked path is then set as a control's text, and the run ends once the script is spent.
    EXPECT_EQ(LinesFrom(R"({"ev":"filedialog","path":)" + full + "}"),
              (std::vector<std::string>{
                  R"({"ev":"filedialog","path":)" + full + "}",
                  R"({"ev":"text","id":1002,"text":)" + full + "}",
                  R"({"ev":"filedialog","path":null})",
                  R"({"ev":"end","id":500,"result":2})",
              }));
}

TEST_F(HeadlessRun, WorkersBoxHoldsItUntilTheScriptedAnswerAndItsTextsKeepTheirOrder) {
    // The test keeps plain references to the feed and the backend before handing ownership to
    // SetWindowBackend, so it can still feed actions and poll boxShown afterwards.
    auto feed = std::make_unique<FedActions>();
    FedActions& actions = *feed;
    auto owned = std::make_unique<WatchedBackend>(std::move(feed), Outputs());
    WatchedBackend& backend = *owned;
    SetWindowBackend(std::move(owned));

    std::atomic<bool> answered{false};
    int answer = 0;
    Worker worker{[&] {
        dialog.m_edtLog.SetWindowText("one");
        answer = dialog.MessageBox("Go on?", "Worker", MB_OKCANCEL);
        answered = true;
        dialog.m_edtLog.SetWindowText(answer == IDOK ? "two-ok" : "two-cancel");
        SendMessageA(dialog.m_ctlProgress.m_hWnd, PBM_DELTAPOS, 2, 0);
    }};
    dialog.onStart = [&](SmallDialog&) { worker.Start(); };
    // DoModal runs on its own thread so this thread stays free to feed actions. The start action
    // makes onStart launch the worker.
    std::thread ui([&] { dialog.DoModal(); });

    actions.Feed("start");
    // Spins until the worker's box has reached the backend. No answer has been fed yet, so the
    // worker must still be held inside MessageBox.
    while (!backend.boxShown) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(answered);
    actions.Feed("ok");
    // Ending the feed lets the dialog close once ok has been taken, and join waits for DoModal to
    // return.
    actions.End();
    ui.join();

    EXPECT_EQ(answer, IDOK);
    // The worker's texts land in the transcript around the box in the order it made them.
    // PBM_DELTAPOS 2 from position 0 is recorded as position 2.
    EXPECT_EQ(LinesFrom(R"({"ev":"text","id":1005,"text":"one"})"),
              (std::vector<std::string>{
                  R"({"ev":"text","id":1005,"text":"one"})",
                  R"({"ev":"box","caption":"Worker","text":"Go on?","style":1,"answer":1})",
                  R"({"ev":"text","id":1005,"text":"two-ok"})",
                  R"({"ev":"progress","pos":2})",
                  R"({"ev":"end","id":500,"result":2})",
              }));
}

TEST_F(HeadlessRun, WhenActionsRunOutThePersonWaitsForTheUpdateThenCloses) {
    // The script has no line left for this box, so the OK box takes its default answer. The worker
    // then writes its last text and clears the flag.
    Worker worker{[&] {
        dialog.MessageBox("Done", "Update", MB_OK);
        dialog.m_edtLog.SetWindowText("finished");
        dialog.refuseCancel = false;
    }};
    // The flag is set before the worker starts, and the worker clears it only after its last text.
    dialog.onStart = [&](SmallDialog&) {
        dialog.refuseCancel = true;
        worker.Start();
    };
    Run("start\n");
    // A cancel count of 1, with the finished line followed only by the end line, shows the dialog
    // was closed once, after the worker's last text.
    EXPECT_EQ(dialog.cancelCount, 1);
    EXPECT_EQ(errors->str(), "");
    EXPECT_EQ(LinesFrom(R"({"ev":"text","id":1005,"text":"finished"})").size(), 2u);
}

TEST_F(HeadlessRun, WaitHoldsTheNextActionUntilWorkersHaveEnded) {
    Worker worker{[&] {
        dialog.MessageBox("Step", "Update", MB_OK);
        dialog.m_edtLog.SetWindowText("worker done");
    }};
    dialog.onStart = [&](SmallDialog&) { worker.Start(); };
    // wait holds select 1 until the worker has ended, so the worker's last text comes before the
    // select.
    Run("start\nwait\nselect 1\n");
    EXPECT_EQ(LinesFrom(R"({"ev":"text","id":1005,"text":"worker done"})"),
              (std::vector<std::string>{
                  R"({"ev":"text","id":1005,"text":"worker done"})",
                  R"({"ev":"list","op":"select","pos":1})",
                  R"({"ev":"end","id":500,"result":2})",
              }));
}

TEST_F(HeadlessRun, TypedLinesRunAsTheyComeAndABadOneIsSkipped) {
    auto input = std::make_shared<std::istringstream>("select 1\nbogus 3\nclose\nselect 0\n");
    SetWindowBackend(
        std::make_unique<HeadlessBackend>(MakeStreamActions(input, errors), Outputs()));
    dialog.DoModal();
    EXPECT_EQ(
        errors->str(),
        "standard input, line 2: unknown action \"bogus\"; the actions are select N, type "
        "TEXT, open PATH, open-cancel, start, ok, cancel, about, syscommand N, close, wait\n");
    EXPECT_EQ(dialog.cancelCount, 1);
    EXPECT_NE(transcript->str().find(R"({"ev":"list","op":"select","pos":1})"), std::string::npos);
}

TEST_F(HeadlessRun, TerminalViewDrawsTheDialogThenOnlyWhatIsNew) {
    dialog.onStart = [](SmallDialog& d) {
        // CRLF in a text splits it into separate view lines.
        d.m_edtLog.SetWindowText("ready\r\nline two");
        d.m_lblVersion.SetWindowText("1.20");
        d.m_ctlProgress.SendMessage(PBM_SETPOS, 50);
        d.MessageBox("Really\r\nsure?", "Ask", MB_OKCANCEL);
    };
    Run("start\nok\n");
    const std::string shown = view->str();
    EXPECT_NE(shown.find("== Small =="), std::string::npos) << shown;
    // The drive list is drawn with each item's index, and the selected item is marked with *.
    EXPECT_NE(shown.find("  Drive: D: first\n    0* D: first\n    1  E: second\n"),
              std::string::npos)
        << shown;
    // The log's new piece follows the action line that interrupted it, without a blank line.
    EXPECT_NE(shown.find("ready\n> start\nline two\n"), std::string::npos) << shown;
    // ready is drawn once, because later redraws of the log show only what was added.
    EXPECT_EQ(shown.find("ready"), shown.rfind("ready")) << shown;
    EXPECT_NE(shown.find("  Version: 1.20\n"), std::string::npos) << shown;
    // 50% of the 40-cell bar is 20 # marks.
    EXPECT_NE(shown.find("  progress: [####################....................] 50%"),
              std::string::npos)
        << shown;
    // The box is drawn with its caption, its text split at CRLF, its buttons and the answer given.
    EXPECT_NE(shown.find("+-- Ask\n| Really\n| sure?\n+-- [OK] [Cancel] -> OK\n"),
              std::string::npos)
        << shown;
}

}  // namespace
