/*
 * Carries out the FindFirstFileA search on POSIX. The path is split at its last separator into a
 * directory and a pattern. The directory is read once, the names matching the pattern are sorted
 * with NameBefore, and each is described into a WIN32_FIND_DATAA kept in a SearchObject in the
 * handle table. FindNextFileA hands the entries out in that order, and FindClose drops the handle;
 * later changes to the directory are not seen.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/handle_table.h"
#include "platform/posix/name_pattern.h"

namespace platform {
namespace {

// A search reads its directory once, at FindFirstFileA, and hands out the sorted matches.
class SearchObject : public handles::HandleObject {
  public:
    SearchObject() : HandleObject(handles::HandleKind::Search) {}
    std::vector<WIN32_FIND_DATAA> found;
    std::size_t next = 0;
};

bool Describe(const std::filesystem::path& directory, const std::string& name,
              WIN32_FIND_DATAA& data) {
    // cFileName holds MAX_PATH bytes including the terminator, so longer names are skipped rather
    // than cut short.
    if (name.size() >= MAX_PATH) {
        return false;
    }
    data = {};
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    struct stat status {};
    std::string full = (directory / name).string();
    // A link that leads nowhere is still an entry of the directory: describe the link itself.
    if (::stat(full.c_str(), &status) != 0 && ::lstat(full.c_str(), &status) != 0) {
        // When even lstat fails, the entry is still listed, as a normal file of size 0.
        data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        return true;
    }
    if (S_ISDIR(status.st_mode)) {
        data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        return true;
    }
    data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    auto size = static_cast<std::uint64_t>(status.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    return true;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, WIN32_FIND_DATAA* lpFindFileData) {
    if (lpFileName == nullptr || lpFindFileData == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    std::string text(lpFileName);
    std::size_t slash = text.rfind(PATH_SEPARATOR);
    std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
    std::filesystem::path directory = slash == std::string::npos ? std::string(".")
                                      : slash == 0               ? std::string("/")
                                                                 : text.substr(0, slash);
    // A path that ends in a separator has no pattern and finds nothing.
    if (pattern.empty()) {
        return INVALID_HANDLE_VALUE;
    }

    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) {
        return INVALID_HANDLE_VALUE;
    }
    for (auto end = std::filesystem::directory_iterator(); entries != end;
         entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (posix::NameMatches(pattern, name)) {
            names.push_back(std::move(name));
        }
    }
    // An error while reading the directory fails the whole search rather than giving a partial
    // list.
    if (error) {
        return INVALID_HANDLE_VALUE;
    }
    std::sort(names.begin(), names.end(), posix::NameBefore);

    auto search = std::make_shared<SearchObject>();
    for (const std::string& name : names) {
        WIN32_FIND_DATAA data;
        if (Describe(directory, name, data)) {
            search->found.push_back(data);
        }
    }
    // When nothing matches, or no match could be described, no handle is made.
    if (search->found.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = search->found[0];
    search->next = 1;
    HANDLE handle = handles::AddHandle(search);
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData) {
    auto search = handles::FindHandleAs<SearchObject>(hFindFile, handles::HandleKind::Search);
    // Past the last entry it returns FALSE and next stays where it is, so every later call also
    // returns FALSE.
    if (!search || lpFindFileData == nullptr || search->next >= search->found.size()) {
        return FALSE;
    }
    *lpFindFileData = search->found[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    // Only Search handles are removed; any other kind of handle gives FALSE.
    return handles::RemoveHandle(hFindFile, {handles::HandleKind::Search}) ? TRUE : FALSE;
}

}  // namespace platform
