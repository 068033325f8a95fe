#pragma once
// The script's words for the program's own dialogs: which control each acts on and how a refusal
// names it.

#include <vector>

#include "platform/headless/script_words.h"

// select, type, open, open-cancel, start, ok, cancel, about, syscommand, close, wait.
std::vector<platform::headless::ScriptWord> ProgramScriptWords();
