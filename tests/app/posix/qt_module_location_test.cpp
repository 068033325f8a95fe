#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

struct ModuleLocationCase {
    const char* name;
    std::vector<std::string> modules;  // where a module lies, from the folder that holds bin/
    std::string loaded;                // the one the program loads
};

// The program copied into a folder of its own as bin/velmtool, with a stand-in module (one
// without the window's entry) where a build or an installation puts the real one: the program
// names the file it loaded when it finds no entry there.
TEST(QtModuleLocation, BesideTheProgramFirstThenThePackagesLibraryFolder) {
#ifndef VELM_TEST_MODULE
    GTEST_SKIP() << "this build has no window module";
#else
    const ModuleLocationCase cases[] = {
        {"installed: lib/velmtool beside bin",
         {"lib/velmtool/velmtool-qt.so"},
         "lib/velmtool/velmtool-qt.so"},
        {"build folder: beside the program comes first",
         {"bin/velmtool-qt.so", "lib/velmtool/velmtool-qt.so"},
         "bin/velmtool-qt.so"},
    };
    for (const ModuleLocationCase& row : cases) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder("qt_module_location");
        const fs::path root = fs::canonical(folder.Path());
        fs::create_directories(root / "bin");
        fs::copy_file(testsupport::VelmtoolPath(), root / "bin" / "velmtool");
        for (const std::string& module : row.modules) {
            fs::create_directories((root / module).parent_path());
            fs::copy_file(VELM_TEST_MODULE, root / module);
        }
        testsupport::ProgramOptions options;
        options.program = (root / "bin" / "velmtool").string();
        options.workingDirectory = root;
        options.script = "close\n";
        options.environment = {{"VELM_UI", "qt"}};
        const testsupport::ProgramRun run = RunProgram(options);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.standardError, "velmtool: VELM_UI: " + (root / row.loaded).string() +
                                         " has no entry VelmInstallQtToolkit\n");
    }
#endif
}

}  // namespace
