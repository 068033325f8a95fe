#pragma once
// Runs a subcommand: list reads the drives as the dialog's discovery does; check and update call
// the dialog's own update engine (update/update_engine.h) on this thread, with no dialog and no
// window thread, so its texts, order of commands, waits and refusals are the dialog's. The
// outcome of each drive is the engine's (update/update_outcome.h).

#include "app/command_line.h"

// Runs request to its end: with --json the report on standard output; human text, the summary
// and progress on standard error. Returns the exit status (app/exit_status.h).
int RunSubcommand(const CommandRequest& request);

// Ends a command line that does not run: the help or version on standard output, a refusal's line
// on standard error and, when --json and a subcommand were read before the refused argument, a
// report of status 2 on standard output. Returns the exit status.
int EndCommandLine(const CommandLineAnswer& answer);
