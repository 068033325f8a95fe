// The headless script in the program's words: any bytes parse into actions with their lines, or
// fail naming a line.

#include <cstdlib>
#include <string>
#include <vector>

#include "app/script_words.h"
#include "platform/headless/script_action.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::headless::Action;
    // The program's own words, so that inputs reach every argument's parsing.
    static const bool registered = [] {
        platform::headless::RegisterScriptWords(ProgramScriptWords());
        return true;
    }();
    (void)registered;
    const std::string_view text = fuzzsupport::AsText(data, size);
    std::vector<Action> actions;
    std::string error;
    if (!platform::headless::ParseScript(text, actions, error)) {
        if (!error.starts_with("line ")) {
            std::abort();
        }
        return 0;
    }
    int previous = 0;
    for (const Action& action : actions) {
        if (action.line <= previous || static_cast<std::size_t>(action.line) > size) {
            std::abort();
        }
        previous = action.line;
    }
    return 0;
}
