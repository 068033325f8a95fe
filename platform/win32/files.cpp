#include "platform/files.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/devices/device_control.h"
#include "platform/handle_table.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

class FileObject : public handles::HandleObject {
  public:
    explicit FileObject(::HANDLE file) : HandleObject(handles::HandleKind::File), file_(file) {}
    ~FileObject() override { ::CloseHandle(file_); }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    ::HANDLE Native() const { return file_; }

  private:
    ::HANDLE file_;
};

// Opens an existing file on a disk for reading. A device name ("NUL", "COM1"), a pipe or a
// console opens too on Windows and is refused here, as nothing could be read from it safely; a
// directory fails the open itself.
::HANDLE OpenDiskFile(const std::wstring& path) {
    ::HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

}  // namespace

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

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, void*,
                   DWORD dwCreationDisposition, DWORD, HANDLE) {
    if (lpFileName == nullptr || dwCreationDisposition != OPEN_EXISTING) {
        return INVALID_HANDLE_VALUE;
    }
    if (char letter = devices::DrivePathLetter(lpFileName); letter != 0) {
        return devices::OpenDriveHandle(lpFileName, letter, dwDesiredAccess);
    }
    if (dwDesiredAccess != GENERIC_READ) {
        return INVALID_HANDLE_VALUE;
    }
    const std::optional<std::wstring> path = win32::WideFromUtf8(lpFileName);
    if (!path || path->empty()) {
        return INVALID_HANDLE_VALUE;
    }
    ::HANDLE file = OpenDiskFile(*path);
    if (file == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = handles::AddHandle(std::make_shared<FileObject>(file));
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void*) {
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = 0;
    }
    auto file = handles::FindHandleAs<FileObject>(hFile, handles::HandleKind::File);
    if (!file || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        return FALSE;
    }
    ::DWORD got = 0;
    const BOOL result =
        ::ReadFile(file->Native(), lpBuffer, nNumberOfBytesToRead, &got, nullptr) ? TRUE : FALSE;
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = got;
    }
    return result;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
    auto file = handles::FindHandleAs<FileObject>(hFile, handles::HandleKind::File);
    if (!file) {
        return INVALID_SET_FILE_POINTER;
    }
    ::LONG high = lpDistanceToMoveHigh != nullptr ? *lpDistanceToMoveHigh : 0;
    const ::DWORD position =
        ::SetFilePointer(file->Native(), lDistanceToMove,
                         lpDistanceToMoveHigh != nullptr ? &high : nullptr, dwMoveMethod);
    if (lpDistanceToMoveHigh != nullptr) {
        *lpDistanceToMoveHigh = high;
    }
    return position;
}

}  // namespace platform
