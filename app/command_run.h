#pragma once
// Runs a subcommand: list reads the drives as the dialog's discovery does; check and update run
// the dialog itself without a person (the headless toolkit and a built-in sequence of actions),
// so the engine, its texts, order of commands, waits and refusals are the dialog's own. The
// outcome of each drive is the engine's (update/update_outcome.h).

#include "app/command_line.h"

// Runs request to its end: the JSON report or a summary on standard output, human text and
// progress on standard error. Returns the exit status (app/exit_status.h).
int RunSubcommand(const CommandRequest& request);
