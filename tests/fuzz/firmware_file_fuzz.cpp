// Firmware file names and headers. The input's first line is a file name, the rest the file's
// bytes: the name goes through the naming scheme and, where a folder can hold it, the start-up
// search; the bytes go through the three compatibility checks against a simulated drive on E:.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "firmware/compatibility_checks.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_file_selection.h"
#include "firmware/firmware_naming.h"
#include "platform/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "transport/scsi_drive.h"
#include "transport/transfer_buffers.h"

namespace {

namespace fs = std::filesystem;

// The folder the start-up search reads, made the current directory while it runs; it holds only
// the fuzzed file.
const fs::path& FilesFolder() {
    static const fs::path folder = fuzzsupport::ScratchFolder() / "files";
    return folder;
}

bool IsFileName(const std::string& name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool IsCheckResult(int result) {
    return result == CHECK_RESULT_FITS || result == CHECK_RESULT_OPEN_FAILED ||
           result == CHECK_RESULT_HARDWARE_MISMATCH || (result >= 0 && result < 5);
}

// The drive the checks ask, and the buffer they read its information block into: for the whole
// run, as an update has them.
TransferBuffers& Buffers() {
    static TransferBuffers buffers;
    return buffers;
}

ScsiDrive& Drive() {
    static ScsiDrive drive(Buffers().pTransferBuf());
    return drive;
}

// The checks on the file opened once, then its judgement as either kind of image.
void RunChecks(const std::string& path) {
    FirmwareFile file;
    for (auto check : {CheckHardwareVersion, CheckPrimaryVendor, CheckSecondaryVendor}) {
        if (!IsCheckResult(check(Drive(), Buffers().pTransferBuf(), file, path))) {
            std::abort();
        }
    }
    if (file.IsOpen()) {
        file.JudgeImage(IMAGE_KIND_KERNEL);
        file.JudgeImage(IMAGE_KIND_NORMAL);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path profile = fuzzsupport::ScratchFolder() / "drive.json";
    std::ofstream(profile) << R"({"unit_attention": false})";
    setenv("VELM_DRIVES", ("E=sim:" + profile.string()).c_str(), 1);
    setenv("VELM_CLOCK", "virtual", 1);
    unsetenv("VELM_TRACE");
    std::string error;
    if (!platform::StartPlatform(error) || Buffers().AllocTransferBuffers() != 0 ||
        Drive().OpenDrive('E') != 1) {
        std::abort();
    }
    fs::create_directories(FilesFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzzsupport::AsText(data, size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string name(input.substr(0, lineEnd));
    const std::string_view bytes = input.substr(std::min(lineEnd + 1, input.size()));

    MakeKernelFilePath(name);
    VersionFromFoundName(name);
    VersionFromChosenPath(name);
    VersionScoreOfName(name);
    if (!IsFileName(name)) {
        return 0;
    }

    for (const fs::directory_entry& entry : fs::directory_iterator(FilesFolder())) {
        fs::remove(entry.path());
    }
    std::ofstream(FilesFolder() / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Only for the search: libFuzzer keeps relative paths to its corpus and its findings.
    const fs::path home = fs::current_path();
    fs::current_path(FilesFolder());
    const std::optional<FirmwareFileChoice> choice = FindNewestFirmwareFile();
    fs::current_path(home);
    const std::string path = choice ? choice->path : (FilesFolder() / name).string();
    RunChecks(path);
    RunChecks(MakeKernelFilePath(path));
    return 0;
}
