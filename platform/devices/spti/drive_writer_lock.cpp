#include "platform/devices/spti/drive_writer_lock.h"

#include <windows.h>

#include <string>

namespace platform::devices::spti {

// A semaphore of count one, named after the drive in the machine's global namespace so that every
// session sees it: unlike a mutex it belongs to no thread, so one thread may open the drive and
// another close it, and a second handle of the same thread is refused too. A program that dies
// holding it closes its handle, and the semaphore goes with the last handle.
std::unique_ptr<DriveWriterLock> DriveWriterLock::Take(char letter) {
    const wchar_t drive =
        static_cast<wchar_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    const std::wstring name = std::wstring(L"Global\\velmtool-drive-") + drive;
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
    if (semaphore == nullptr) {
        return std::unique_ptr<DriveWriterLock>(new DriveWriterLock(nullptr));
    }
    if (WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0) {
        CloseHandle(semaphore);
        return nullptr;
    }
    return std::unique_ptr<DriveWriterLock>(new DriveWriterLock(semaphore));
}

DriveWriterLock::~DriveWriterLock() {
    if (semaphore_ != nullptr) {
        ReleaseSemaphore(semaphore_, 1, nullptr);
        CloseHandle(semaphore_);
    }
}

}  // namespace platform::devices::spti
