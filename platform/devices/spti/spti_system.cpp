/*
 * Real Windows calls behind the SptiSystem interface, plus a process-wide current instance that
 * tests swap for a fake. g_mutex guards only the swap and the read of the pointer; callers keep
 * the shared_ptr they were given.
 */
#include "platform/devices/spti/spti_system.h"

#include <mutex>

#include "platform/devices/system_drives.h"
#include "platform/win32/windows_api.h"

namespace platform::devices::spti {
namespace {

std::mutex g_mutex;
std::shared_ptr<SptiSystem> g_system = std::make_shared<SptiSystem>();

}  // namespace

void* SptiSystem::Open(const std::string& path, std::uint32_t access, std::uint32_t& error) {
    // Drive paths are ASCII; the wide call leaves the code page out of it.
    const std::wstring widePath(path.begin(), path.end());
    ::HANDLE handle = ::CreateFileW(widePath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed open returns null rather than INVALID_HANDLE_VALUE, so callers test for null.
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    return handle;
}

void SptiSystem::Close(void* handle) {
    ::CloseHandle(handle);
}

bool SptiSystem::Control(void* handle, std::uint32_t code, void* in, std::uint32_t inSize,
                         void* out, std::uint32_t outSize, std::uint32_t& error) {
    ::DWORD returned = 0;
    if (!::DeviceIoControl(handle, code, in, inSize, out, outSize, &returned, nullptr)) {
        error = GetLastError();
        return false;
    }
    return true;
}

std::vector<char> SptiSystem::OpticalDriveLetters() {
    std::vector<char> letters;
    const ::DWORD present = GetLogicalDrives();
    for (char letter = kFirstDriveLetter; letter <= kLastDriveLetter; ++letter) {
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        // Bit 0 of the mask is A, so D is bit 3. A present drive counts only if the system reports
        // it as a CD-ROM drive.
        if ((present & (1u << (letter - 'A'))) != 0 && GetDriveTypeW(root) == DRIVE_CDROM) {
            letters.push_back(letter);
        }
    }
    return letters;
}

std::shared_ptr<SptiSystem> CurrentSptiSystem() {
    std::lock_guard lock(g_mutex);
    return g_system;
}

std::shared_ptr<SptiSystem> ReplaceSptiSystem(std::shared_ptr<SptiSystem> system) {
    std::lock_guard lock(g_mutex);
    std::swap(g_system, system);
    // Returns the instance that was replaced, so a test can put it back.
    return system;
}

}  // namespace platform::devices::spti
