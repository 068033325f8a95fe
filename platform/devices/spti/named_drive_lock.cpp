#include "platform/devices/spti/named_drive_lock.h"

#include "platform/win32/windows_api.h"

namespace platform::devices::spti {
namespace {

// An attempt holds the drive's guard for a few calls; a holder that keeps it longer is in the way.
constexpr ::DWORD kGuardWaitMs = 1000;

// The lock's objects are made or opened with only the rights that waiting and letting go need: an
// object another account made (a deployment tool running as the system, a person as
// administrator) grants these where it would refuse all rights.
constexpr ::DWORD kGuardAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Whether the named object is there. One that cannot be opened for another reason (another
// user's, another kind) counts as there: a lock in doubt refuses rather than lets two in.
bool Present(const std::wstring& name) {
    const ::HANDLE object = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    if (object != nullptr) {
        ::CloseHandle(object);
        return true;
    }
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}

// The mutex under which one attempt looks at the holders and joins them, held for that moment
// only. A program that dies holding it leaves it abandoned, and the next attempt is given it.
class Guard {
  public:
    explicit Guard(const std::wstring& name)
        : mutex_(CreateMutexExW(nullptr, name.c_str(), 0, kGuardAccess)),
          error_(mutex_ == nullptr ? GetLastError() : ERROR_SUCCESS) {
        if (mutex_ != nullptr) {
            const ::DWORD waited = WaitForSingleObject(mutex_, kGuardWaitMs);
            held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        }
    }
    ~Guard() {
        if (held_) {
            ReleaseMutex(mutex_);
        }
        if (mutex_ != nullptr) {
            ::CloseHandle(mutex_);
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool Made() const { return mutex_ != nullptr; }
    bool Held() const { return held_; }
    // Why it was not made: access denied means another user's program made it.
    ::DWORD Error() const { return error_; }

  private:
    ::HANDLE mutex_;
    ::DWORD error_;
    bool held_ = false;
};

}  // namespace

NamedDriveLock::NamedDriveLock(char letter)
    : name_(std::wstring(L"Global\\velmtool-drive-") +
            static_cast<wchar_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter)) {}

NamedDriveLock::~NamedDriveLock() {
    Release();
}

bool NamedDriveLock::TryExclusive() {
    return Try(true);
}

bool NamedDriveLock::TryShared() {
    return Try(false);
}

// The holders are two named events: the writer's, and one that every reader holds a handle of.
// Each exists exactly while a holder keeps its handle open, and the system closes a program's
// handles however the program ends, so no count can be left behind by one that died.
bool NamedDriveLock::Try(bool exclusive) {
    Release();
    const Guard guard(name_ + L"-guard");
    if (!guard.Made()) {
        return guard.Error() != ERROR_ACCESS_DENIED;
    }
    const std::wstring writer = name_ + L"-writer";
    const std::wstring readers = name_ + L"-readers";
    if (!guard.Held() || Present(writer) || (exclusive && Present(readers))) {
        return false;
    }
    held_ = CreateEventExW(nullptr, (exclusive ? writer : readers).c_str(),
                           CREATE_EVENT_MANUAL_RESET, SYNCHRONIZE);
    return true;
}

void NamedDriveLock::Release() {
    if (held_ != nullptr) {
        ::CloseHandle(held_);
        held_ = nullptr;
    }
}

}  // namespace platform::devices::spti
