#pragma once
// velmtool's command line. The program is configured by its folder, the locale and the VELM_
// variables; the command line only asks for help or the version, before anything opens.

#include <span>
#include <string>

#include "app/toolkit_choice.h"

struct CommandLineAnswer {
    bool run = true;     // no argument: the dialog opens as always
    int exitStatus = 0;  // the program's status when it does not run
    std::string output;  // for standard output
    std::string error;   // one line for standard error
};

// Answers the arguments after the program's name, in order: the first --help or --version (or an
// unambiguous abbreviation, as GNU programs take them) is answered; any other argument before it
// is refused with status 2. The help names the platform's window as VELM_UI calls it.
CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments,
                                    const WindowToolkit& window);
