/*
 * Holds the process-wide list of script words that the application registers. From that list it
 * builds the text shown in error messages, with each word followed by the placeholder for its
 * gesture's argument.
 */
#include "platform/headless/script_words.h"

namespace platform::headless {
namespace {

std::vector<ScriptWord>& Registered() {
    // A function-local static exists before any registration and stays empty until
    // RegisterScriptWords replaces it.
    static std::vector<ScriptWord> words;
    return words;
}

const char* ArgumentName(Gesture gesture) {
    switch (gesture) {
        case Gesture::Select:
        case Gesture::AnyCommand:
            return " N";
        case Gesture::Type:
            return " TEXT";
        case Gesture::OpenFile:
            return " PATH";
        default:
            return "";
    }
}

}  // namespace

void RegisterScriptWords(std::vector<ScriptWord> words) {
    Registered() = std::move(words);
}

const std::vector<ScriptWord>& ScriptWords() {
    return Registered();
}

std::string ScriptWordList() {
    std::string list;
    for (const ScriptWord& word : Registered()) {
        list += (list.empty() ? "" : ", ") + word.word + ArgumentName(word.gesture);
    }
    return list;
}

}  // namespace platform::headless
