// The Windows edition's manifest, as the system reads it when the program starts; the build fills
// in the version.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_contents.h"

namespace {

namespace fs = std::filesystem;

// Each text is looked for as an exact substring of the template before configuration, so spacing
// and attribute order must match as written and @PROJECT_VERSION@ must still be there.
TEST(WindowsManifest, DeclaresWhatTheSystemLooksFor) {
    const std::string manifest = testsupport::ReadWholeFile(
        fs::path(VELM_SOURCE_DIR) / "resources" / "windows" / "velmtool.manifest.in");
    // Without this an unreadable file would only show as three separate not-found failures.
    ASSERT_FALSE(manifest.empty());
    struct Row {
        const char* why;
        const char* text;
    };
    const Row rows[] = {
        {"one identity for every processor the edition is built for",
         R"(<assemblyIdentity type="win32" name="velmtool" version="@PROJECT_VERSION@" )"
         R"(processorArchitecture="*"/>)"},
        {"Windows 10 and later: otherwise the system answers as to a Windows 8 program",
         R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"},
        {"firmware folders past 260 characters",
         R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
         R"(true</longPathAware>)"},
    };
    for (const Row& row : rows) {
        // Each failure names the reason before the missing text.
        EXPECT_NE(manifest.find(row.text), std::string::npos) << row.why << ": " << row.text;
    }
}

}  // namespace
