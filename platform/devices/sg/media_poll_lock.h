#pragma once
// Keeps Linux from polling one drive for media changes while any handle asks it to, the Linux form
// of switching media-change notification off. First choice: hold the block node open with
// O_RDWR|O_EXCL|O_NONBLOCK, which stops the polling and ends with the process. Where that open is
// refused (the drive is mounted or held), events_poll_msecs is set to 0 and its old value put back
// when the last holder lets go or the lock ends. Shared by every handle on the drive; thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/devices/sg/sg_system.h"

namespace platform::devices::sg {

class MediaPollLock {
  public:
    // blockPath: /dev/srN ("" when the drive has no block node); pollFile: its events_poll_msecs
    // ("" when sysfs does not know the drive).
    MediaPollLock(std::shared_ptr<SgSystem> system, std::string blockPath, std::string pollFile);
    ~MediaPollLock();
    MediaPollLock(const MediaPollLock&) = delete;
    MediaPollLock& operator=(const MediaPollLock&) = delete;

    // holder asks for the polling to stop; false when it cannot be stopped.
    bool Hold(const void* holder);
    // holder lets go; false when it held nothing or the old setting could not be put back.
    bool Release(const void* holder);
    // Puts the polling setting back now, holders or not: the program is about to end on a request
    // (every living lock does this then).
    void PutBack();

  private:
    bool Engage();
    bool Disengage();

    std::shared_ptr<SgSystem> system_;
    std::string blockPath_;
    std::string pollFile_;
    std::mutex mutex_;
    std::set<const void*> holders_;
    int exclusiveFd_ = -1;
    std::optional<std::string> savedPoll_;  // events_poll_msecs as it was before we wrote 0
};

}  // namespace platform::devices::sg
