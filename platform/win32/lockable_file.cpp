/*
 * Opens an existing file for reading while letting others read, write and delete it. It hands back
 * a LockedFile that takes a shared or exclusive lock over the whole file without waiting.
 */
#include "platform/native/lockable_file.h"

#include <optional>
#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace platform::native {
namespace {

class LockedFile : public LockableFile {
  public:
    explicit LockedFile(::HANDLE file) : file_(file) {}
    ~LockedFile() override { ::CloseHandle(file_); }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Returns false only on ERROR_LOCK_VIOLATION, when another holder has the lock; any other
    // failure of LockFileEx also returns true. A lock held before is given up first, so a failed
    // attempt leaves none held.
    bool TryLock(bool exclusive) override {
        // Windows neither converts nor stacks a handle's locks: the old one goes first.
        if (held_) {
            ::OVERLAPPED whole{};
            ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
            held_ = false;
        }
        ::OVERLAPPED whole{};
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        // Offset 0 and a length of MAXDWORD:MAXDWORD cover the whole file, whatever its size.
        if (::LockFileEx(file_, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
            held_ = true;
            return true;
        }
        return ::GetLastError() != ERROR_LOCK_VIOLATION;
    }

  private:
    ::HANDLE file_;
    bool held_ = false;
};

}  // namespace

std::unique_ptr<LockableFile> OpenLockableFile(const std::string& path) {
    const std::optional<std::wstring> wide = win32::WideFromUtf8(path);
    if (!wide) {
        return nullptr;
    }
    const ::HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::make_unique<LockedFile>(file);
}

}  // namespace platform::native
