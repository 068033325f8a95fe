/*
 * Wraps the system's wide-character directory search behind the layer's UTF-8 calls.
 * FindFirstFileA converts the pattern, starts the system search and stores it in the handle table,
 * and FindNextFileA looks the handle up and continues that search. Every entry passes through
 * Describe, and an entry whose UTF-8 name does not fit is skipped rather than ending the search.
 * FindClose removes the handle, and the system search is closed when its SearchObject is
 * destroyed.
 */
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/handle_table.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

// The system's own search: its matching (short names included) and its order.
class SearchObject : public handles::HandleObject {
  public:
    explicit SearchObject(::HANDLE search)
        : HandleObject(handles::HandleKind::Search), search_(search) {}
    ~SearchObject() override { ::FindClose(search_); }
    SearchObject(const SearchObject&) = delete;
    SearchObject& operator=(const SearchObject&) = delete;
    ::HANDLE Native() const { return search_; }

  private:
    ::HANDLE search_;
};

// Fills data from what the system found; false when the name is too long for cFileName in UTF-8.
bool Describe(const WIN32_FIND_DATAW& found, platform::WIN32_FIND_DATAA& data) {
    const std::string name = win32::Utf8FromWide(found.cFileName);
    // An empty result is refused, and the name must stay under MAX_PATH bytes so that a zero from
    // the reset below still ends it.
    if (name.empty() || name.size() >= MAX_PATH) {
        return false;
    }
    // Zeroes every field, so cFileName is terminated after the copy, which writes no zero of its
    // own.
    data = {};
    data.dwFileAttributes = found.dwFileAttributes;
    data.nFileSizeHigh = found.nFileSizeHigh;
    data.nFileSizeLow = found.nFileSizeLow;
    name.copy(data.cFileName, name.size());
    return true;
}

// Steps on to the next entry that can be described; false at the end.
bool NextDescribed(::HANDLE search, platform::WIN32_FIND_DATAA& data) {
    WIN32_FIND_DATAW found;
    while (::FindNextFileW(search, &found)) {
        if (Describe(found, data)) {
            return true;
        }
    }
    return false;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, WIN32_FIND_DATAA* lpFindFileData) {
    if (lpFileName == nullptr || lpFindFileData == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    const std::optional<std::wstring> pattern = win32::WideFromUtf8(lpFileName);
    if (!pattern || pattern->empty()) {
        return INVALID_HANDLE_VALUE;
    }
    WIN32_FIND_DATAW found;
    ::HANDLE native = ::FindFirstFileW(pattern->c_str(), &found);
    if (native == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<SearchObject>(native);
    // When the first entry cannot be described the search moves on. If none can, search goes out
    // of scope here and its destructor closes the system search.
    if (!Describe(found, *lpFindFileData) && !NextDescribed(native, *lpFindFileData)) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = handles::AddHandle(search);
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData) {
    // The kind check refuses a handle of another kind, such as a file or a thread.
    auto search = handles::FindHandleAs<SearchObject>(hFindFile, handles::HandleKind::Search);
    if (!search || lpFindFileData == nullptr) {
        return FALSE;
    }
    return NextDescribed(search->Native(), *lpFindFileData) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE hFindFile) {
    return handles::RemoveHandle(hFindFile, {handles::HandleKind::Search}) ? TRUE : FALSE;
}

}  // namespace platform
