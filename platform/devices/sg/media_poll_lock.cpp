#include "platform/devices/sg/media_poll_lock.h"

#include <fcntl.h>

#include <utility>

#include "platform/devices/sg/sysfs_attribute.h"
#include "platform/termination.h"

namespace platform::devices::sg {
namespace {

// Every lock alive, so that a request to end the program puts their settings back first.
std::mutex g_livingMutex;
std::set<MediaPollLock*> g_living;

void PutBackEveryPollSetting() {
    std::lock_guard lock(g_livingMutex);
    for (MediaPollLock* living : g_living) {
        living->PutBack();
    }
}

}  // namespace

MediaPollLock::MediaPollLock(std::shared_ptr<SgSystem> system, std::string blockPath,
                             std::string pollFile)
    : system_(std::move(system)), blockPath_(std::move(blockPath)), pollFile_(std::move(pollFile)) {
    static std::once_flag registered;
    std::call_once(registered, [] { AddTerminationCleanup(PutBackEveryPollSetting); });
    std::lock_guard lock(g_livingMutex);
    g_living.insert(this);
}

MediaPollLock::~MediaPollLock() {
    {
        std::lock_guard lock(g_livingMutex);
        g_living.erase(this);
    }
    // A setting in sysfs outlives the process: never leave the polling switched off.
    Disengage();
}

void MediaPollLock::PutBack() {
    std::lock_guard lock(mutex_);
    Disengage();
}

bool MediaPollLock::Hold(const void* holder) {
    std::lock_guard lock(mutex_);
    if (holders_.empty() && !Engage()) {
        return false;
    }
    holders_.insert(holder);
    return true;
}

bool MediaPollLock::Release(const void* holder) {
    std::lock_guard lock(mutex_);
    if (holders_.erase(holder) == 0) {
        return false;
    }
    return !holders_.empty() || Disengage();
}

bool MediaPollLock::Engage() {
    if (!blockPath_.empty()) {
        exclusiveFd_ = system_->Open(blockPath_, O_RDWR | O_EXCL | O_NONBLOCK);
        if (exclusiveFd_ >= 0) {
            return true;
        }
    }
    if (pollFile_.empty()) {
        return false;
    }
    // A value kept from a restore that failed is still the drive's own setting.
    std::string old;
    if (!savedPoll_ && !ReadSysfsText(pollFile_, old)) {
        return false;
    }
    if (!WriteSysfsText(pollFile_, "0")) {
        return false;
    }
    if (!savedPoll_) {
        savedPoll_ = old;
    }
    return true;
}

bool MediaPollLock::Disengage() {
    if (exclusiveFd_ >= 0) {
        system_->Close(exclusiveFd_);
        exclusiveFd_ = -1;
    }
    if (savedPoll_ && WriteSysfsText(pollFile_, *savedPoll_)) {
        savedPoll_.reset();
    }
    return !savedPoll_;
}

}  // namespace platform::devices::sg
