#pragma once
// Where the scripted person's actions come from: a script checked whole before the dialog opens,
// or lines typed on a stream (standard input) as they come.

#include <iosfwd>
#include <memory>
#include <vector>

#include "platform/headless/script_action.h"

namespace platform::headless {

class ActionSource {
  public:
    enum class State {
        Ready,    // next holds the next action
        Pending,  // none yet; WakeUiThread is called when one arrives
        End,      // no more actions will come
    };
    virtual ~ActionSource() = default;
    // The next action, not taken. User-interface thread.
    virtual State Peek(Action& next) = 0;
    // Takes the action that Peek returned.
    virtual void Take() = 0;
};

// The actions of a checked script.
std::unique_ptr<ActionSource> MakeScriptActions(std::vector<Action> actions);

// Reads input line by line on a thread of its own. A bad line gets one line on errors naming
// the actions, and is skipped. The source keeps input and errors alive while it reads.
std::unique_ptr<ActionSource> MakeStreamActions(std::shared_ptr<std::istream> input,
                                                std::shared_ptr<std::ostream> errors);

}  // namespace platform::headless
