/*
 * Acts as the person for the headless dialog. On the first Peek it passes the drives the dialog
 * listed to the plan callback and turns the answer into one queue of actions: for each drive a
 * select, an open when a file was named, then start, ok and wait. Peek shows the head of the
 * queue, and Take consumes it, calling started when that action is a drive's start. A drive's
 * outcome goes to collect only after its wait has been taken and no worker thread runs, and drives
 * are collected in plan order.
 */
#include "app/command_actions.h"

#include <optional>

#include "platform/headless/script_words.h"
#include "platform/threads.h"
#include "ui/transport_objects.h"

using platform::headless::Action;
using platform::headless::ActionSource;

namespace {

// Looks the spelling up among the known script words; an unknown one leaves action.word default.
// number is the position a select takes, and text is the path an open takes.
Action Word(const std::string& word, platform::UINT number = 0, std::string text = {}) {
    Action action;
    for (const platform::headless::ScriptWord& known : platform::headless::ScriptWords()) {
        if (known.word == word) {
            action.word = known;
            break;
        }
    }
    action.number = number;
    action.text = std::move(text);
    return action;
}

// The drives the dialog listed, from its table of entries (letter, ':', ' ', identity).
std::vector<ListedDrive> ListedDrives() {
    std::vector<ListedDrive> drives;
    // Stops at the first entry whose first byte is zero, or after the table's last entry. A
    // drive's position is its index in the table, which is the number select is given.
    for (int position = 0; position < static_cast<int>(protocol::DRIVE_LIST_ENTRIES) &&
                           g_DriveList[static_cast<std::size_t>(position)][0] != 0;
         ++position) {
        drives.push_back(
            {position, static_cast<char>(g_DriveList[static_cast<std::size_t>(position)][0])});
    }
    return drives;
}

class CommandActions : public ActionSource {
  public:
    CommandActions(std::function<CommandPlan(const std::vector<ListedDrive>&)> plan,
                   std::function<void(const ListedDrive&)> started,
                   std::function<void(const ListedDrive&)> collect)
        : m_plan(std::move(plan)), m_started(std::move(started)), m_collect(std::move(collect)) {}

    State Peek(Action& next) override {
        if (!m_planned) {
            Plan();
        }
        // A box during the worker also asks for the next action: the outcome is only taken once
        // every thread the Start made has ended.
        while (m_collected < m_steps.size() && m_steps[m_collected].waitIndex < m_next &&
               platform::RunningThreadCount() == 0) {
            m_collect(m_steps[m_collected++].drive);
        }
        // Because collecting comes before this test, the last drive is handed over in the same
        // call that first reports End.
        if (m_next >= m_actions.size()) {
            return State::End;
        }
        next = m_actions[m_next];
        return State::Ready;
    }

    void Take() override {
        for (const Step& step : m_steps) {
            if (step.startIndex == m_next) {
                m_started(step.drive);
            }
        }
        ++m_next;
    }

  private:
    struct Step {
        ListedDrive drive;
        std::size_t startIndex;
        std::size_t waitIndex;
    };

    void Plan() {
        // Set first so the plan is asked only once. A plan with no drives leaves the queue empty,
        // and Peek then reports End at once.
        m_planned = true;
        const CommandPlan plan = m_plan(ListedDrives());
        for (const ListedDrive& drive : plan.drives) {
            m_actions.push_back(Word("select", static_cast<platform::UINT>(drive.position)));
            if (!plan.file.empty()) {
                m_actions.push_back(Word("open", 0, plan.file));
            }
            // Example without a file: select 0, start 1, ok 2 and wait 3 give the step start 1,
            // wait 3, because waitIndex is read after ok is pushed. The next drive's select is 4.
            const std::size_t start = m_actions.size();
            m_actions.push_back(Word("start"));
            m_actions.push_back(Word("ok"));
            m_steps.push_back({drive, start, m_actions.size()});
            m_actions.push_back(Word("wait"));
        }
    }

    std::function<CommandPlan(const std::vector<ListedDrive>&)> m_plan;
    std::function<void(const ListedDrive&)> m_started;
    std::function<void(const ListedDrive&)> m_collect;
    bool m_planned = false;
    std::vector<Action> m_actions;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::size_t m_collected = 0;
};

}  // namespace

std::unique_ptr<ActionSource> MakeCommandActions(
    std::function<CommandPlan(const std::vector<ListedDrive>&)> plan,
    std::function<void(const ListedDrive&)> started,
    std::function<void(const ListedDrive&)> collect) {
    return std::make_unique<CommandActions>(std::move(plan), std::move(started),
                                            std::move(collect));
}
