#include "platform/files.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/native/readable_file.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

class Win32File : public native::ReadableFile {
  public:
    explicit Win32File(::HANDLE file) : file_(file) {}
    ~Win32File() override { ::CloseHandle(file_); }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    bool Read(void* buffer, DWORD count, DWORD& got) override {
        ::DWORD read = 0;
        const bool done = ::ReadFile(file_, buffer, count, &read, nullptr) != 0;
        got = read;
        return done;
    }

    DWORD Seek(LONG distance, LONG* distanceHigh, DWORD method) override {
        ::LONG high = distanceHigh != nullptr ? *distanceHigh : 0;
        const ::DWORD position =
            ::SetFilePointer(file_, distance, distanceHigh != nullptr ? &high : nullptr, method);
        if (distanceHigh != nullptr) {
            *distanceHigh = high;
        }
        return position;
    }

  private:
    ::HANDLE file_;
};

// ERROR_DIRECTORY_NOT_SUPPORTED, which not every SDK names.
constexpr ::DWORD kDirectoryNotSupported = 336;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// "\\.\", "\\?\" and "\??\" lead into the system's device namespace, where a volume or a whole disk
// ("\\?\E:", "\\.\PhysicalDrive0") opens as a disk file that reads. Only a way through it to a file
// on a drive ("\\?\E:\fw\Q47AB1CD.130") or a share ("\\?\UNC\host\share\...") names a file.
bool NamesDevice(std::string_view path) {
    const bool namespaced = path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[3]) &&
                            ((IsSeparator(path[1]) && (path[2] == '.' || path[2] == '?')) ||
                             (path[1] == '?' && path[2] == '?'));
    if (!namespaced) {
        return false;
    }
    const std::string_view rest = path.substr(4);
    const bool onDrive = rest.size() > 3 && std::isalpha(static_cast<unsigned char>(rest[0])) &&
                         rest[1] == ':' && IsSeparator(rest[2]);
    const bool onShare = rest.size() > 4 && (rest[0] == 'U' || rest[0] == 'u') &&
                         (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
                         IsSeparator(rest[3]);
    return !onDrive && !onShare;
}

}  // namespace

// A device name ("NUL", "COM1"), a pipe or a console opens too on Windows, and is refused here as
// nothing could be read from it safely; a directory fails the open itself. Others may read the
// file meanwhile but not write it: a file still being written does not open, and an open one is
// not changed between two pieces sent to a drive.
std::shared_ptr<native::ReadableFile> native::OpenReadableFile(const char* path) {
    const std::optional<std::wstring> wide = win32::WideFromUtf8(path);
    if (NamesDevice(path) || !wide) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ::HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The system refuses a directory as access denied, which would send the user after
        // permissions.
        const ::DWORD error = ::GetLastError();
        const ::DWORD attributes = ::GetFileAttributesW(wide->c_str());
        const bool directory = error == ERROR_ACCESS_DENIED &&
                               attributes != INVALID_FILE_ATTRIBUTES &&
                               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        ::SetLastError(directory ? kDirectoryNotSupported : error);
        return nullptr;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return std::make_shared<Win32File>(file);
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    const ::DWORD wide = ::GetCurrentDirectoryW(0, nullptr);
    if (wide == 0) {
        return 0;
    }
    std::wstring buffer(wide, L'\0');
    const ::DWORD written = ::GetCurrentDirectoryW(wide, buffer.data());
    if (written == 0 || written >= wide) {
        return 0;
    }
    buffer.resize(written);
    const std::string directory = win32::Utf8FromWide(buffer);
    if (directory.empty() || directory.size() >= 0xFFFFFFFFu) {
        return 0;
    }
    const auto length = static_cast<DWORD>(directory.size());
    if (lpBuffer == nullptr || nBufferLength < length + 1) {
        return length + 1;
    }
    directory.copy(lpBuffer, directory.size());
    lpBuffer[directory.size()] = '\0';
    return length;
}

}  // namespace platform
