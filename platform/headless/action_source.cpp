/*
 * Two action sources for the headless user interface. ScriptActions walks a fixed vector with an
 * index. StreamActions parses lines on a detached thread into a deque shared through StreamState,
 * and the user-interface thread peeks at it and takes from it under the state's mutex. Each
 * arrival, and the end of input, calls WakeUiThread so that a Pending answer is retried.
 */
#include "platform/headless/action_source.h"

#include <deque>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "platform/window/window_backend.h"

namespace platform::headless {
namespace {

class ScriptActions : public ActionSource {
  public:
    explicit ScriptActions(std::vector<Action> actions) : m_actions(std::move(actions)) {}

    State Peek(Action& next) override {
        // Once past the last action, the source stays at End.
        if (m_next >= m_actions.size()) {
            return State::End;
        }
        next = m_actions[m_next];
        return State::Ready;
    }

    void Take() override { ++m_next; }

  private:
    std::vector<Action> m_actions;
    std::size_t m_next = 0;
};

// Shared with the reading thread, which may outlive the source while it waits for a line.
struct StreamState {
    std::mutex mutex;
    std::deque<Action> actions;
    bool ended = false;
};

class StreamActions : public ActionSource {
  public:
    StreamActions(std::shared_ptr<std::istream> input, std::shared_ptr<std::ostream> errors)
        : m_state(std::make_shared<StreamState>()) {
        // Detached, because the thread owns its own shares of the state, input and errors, so it
        // stays valid after the source is destroyed.
        std::thread(Read, m_state, std::move(input), std::move(errors)).detach();
    }

    State Peek(Action& next) override {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->actions.empty()) {
            next = m_state->actions.front();
            return State::Ready;
        }
        // Queued actions come before End, so actions read before the input closed are still handed
        // out.
        return m_state->ended ? State::End : State::Pending;
    }

    void Take() override {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->actions.empty()) {
            m_state->actions.pop_front();
        }
    }

  private:
    static void Read(std::shared_ptr<StreamState> state, std::shared_ptr<std::istream> input,
                     std::shared_ptr<std::ostream> errors) {
        std::string line;
        int lineNumber = 0;
        while (std::getline(*input, line)) {
            ++lineNumber;
            std::optional<Action> action;
            std::string error;
            // A bad line is still counted, so later actions keep their true line numbers for the
            // backend's messages.
            if (!ParseActionLine(line, action, error)) {
                *errors << "standard input, line " + std::to_string(lineNumber) + ": " + error +
                               "\n"
                        << std::flush;
                continue;
            }
            // A line that parses to no action queues nothing but still wakes the user-interface
            // thread.
            if (action.has_value()) {
                action->line = lineNumber;
                // The lock ends with this block, so WakeUiThread runs without holding it.
                std::lock_guard lock(state->mutex);
                state->actions.push_back(std::move(*action));
            }
            WakeUiThread();
        }
        {
            std::lock_guard lock(state->mutex);
            // Set only after the last push, so Peek cannot report End while lines are still to be
            // queued.
            state->ended = true;
        }
        WakeUiThread();
    }

    std::shared_ptr<StreamState> m_state;
};

}  // namespace

std::unique_ptr<ActionSource> MakeScriptActions(std::vector<Action> actions) {
    return std::make_unique<ScriptActions>(std::move(actions));
}

std::unique_ptr<ActionSource> MakeStreamActions(std::shared_ptr<std::istream> input,
                                                std::shared_ptr<std::ostream> errors) {
    return std::make_unique<StreamActions>(std::move(input), std::move(errors));
}

}  // namespace platform::headless
