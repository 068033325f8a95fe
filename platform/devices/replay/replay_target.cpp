#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "platform/devices/device_targets.h"
#include "platform/devices/device_trace.h"
#include "platform/devices/replay/recording.h"
#include "platform/native/sha256.h"
#include "platform/native/system_error.h"
#include "platform/threads.h"

namespace platform::devices {
namespace {

using replay::EventKind;
using replay::RecordedEvent;

constexpr char kDigits[] = "0123456789abcdef";

// What the program asks of the drive, compared with a recorded event without allocating.
struct Asked {
    EventKind kind;
    std::uint32_t access = 0;
    std::uint8_t byte = 0;
    const ScsiRequest* request = nullptr;
    char sha256[2 * native::kSha256Size + 1] = "";
};

bool SameRequest(const RecordedEvent& recorded, const Asked& asked) {
    if (recorded.kind != asked.kind) {
        return false;
    }
    switch (asked.kind) {
        case EventKind::Open:
            return recorded.access == asked.access;
        case EventKind::MediaChange:
            return (recorded.byte != 0) == (asked.byte != 0);
        case EventKind::Command:
            break;
        default:
            return true;
    }
    const ScsiRequest& request = *asked.request;
    const bool in = request.direction == DataDirection::In;
    return recorded.cdb.size() == request.cdbLength &&
           std::equal(recorded.cdb.begin(), recorded.cdb.end(), request.cdb) &&
           recorded.length == request.dataLength &&
           (request.dataLength == 0 || recorded.in == in) && recorded.sha256 == asked.sha256;
}

RecordedEvent Described(const Asked& asked) {
    RecordedEvent event;
    event.kind = asked.kind;
    event.access = asked.access;
    event.byte = asked.byte;
    if (asked.request != nullptr) {
        const ScsiRequest& request = *asked.request;
        event.cdb.assign(request.cdb, request.cdb + request.cdbLength);
        event.in = request.direction == DataDirection::In;
        event.length = request.dataLength;
        event.sha256 = asked.sha256;
    }
    return event;
}

// One drive's events, played in order by every handle on it. After a divergence every call fails.
class ReplayStream {
  public:
    ReplayStream(std::string file, std::vector<RecordedEvent> events)
        : file_(std::move(file)), events_(std::move(events)) {}

    // A run that asked less than the recording holds has diverged too: it is told as the run ends
    // (not when it never began, as when the run stopped at its start).
    ~ReplayStream() {
        if (!stopped_ && next_ > 0 && next_ < events_.size()) {
            const RecordedEvent& held = events_[next_];
            std::fprintf(stderr,
                         "velmtool: replay of %s stopped at line %d: the recording holds '%s', "
                         "the program asked nothing more\n",
                         file_.c_str(), held.line, replay::DescribeRequest(held).c_str());
        }
    }

    // The next event when the drive left the system there, taken; null (and nothing taken) when
    // it is still there: the recording holds only the unusual answer.
    const RecordedEvent* TakeGone() {
        std::lock_guard lock(mutex_);
        if (stopped_ || next_ >= events_.size() || events_[next_].kind != EventKind::Gone) {
            return nullptr;
        }
        goneAt_ = ClockMillis();
        notYet_ = events_[next_];
        notYet_.ok = false;
        return &events_[next_++];
    }

    // The recorded event that answers asked, or null (told once on standard error) when the
    // recording holds something else there.
    const RecordedEvent* Take(const Asked& asked) {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return nullptr;
        }
        if (asked.kind == EventKind::Reopen) {
            // A search that found nothing is repeated until the program's time is over.
            if (next_ > 0 && events_[next_ - 1].kind == EventKind::Reopen &&
                !events_[next_ - 1].ok) {
                return &events_[next_ - 1];
            }
            // A drive found again comes back as late as it did, on the program's clock.
            if (next_ < events_.size() && events_[next_].kind == EventKind::Reopen &&
                events_[next_].ok && ClockMillis() - goneAt_ < events_[next_].ms) {
                return &notYet_;
            }
        }
        if (next_ < events_.size() && SameRequest(events_[next_], asked)) {
            return &events_[next_++];
        }
        // A handle still open when the recording was closed is closed after its end.
        if (next_ == events_.size() && asked.kind == EventKind::Close) {
            return nullptr;
        }
        stopped_ = true;
        const std::string sent = replay::DescribeRequest(Described(asked));
        if (next_ < events_.size()) {
            const RecordedEvent& held = events_[next_];
            std::fprintf(stderr,
                         "velmtool: replay of %s stopped at line %d: the recording holds '%s', "
                         "the program sent '%s'\n",
                         file_.c_str(), held.line, replay::DescribeRequest(held).c_str(),
                         sent.c_str());
        } else {
            std::fprintf(stderr,
                         "velmtool: replay of %s stopped: the recording of this drive ends, the "
                         "program sent '%s'\n",
                         file_.c_str(), sent.c_str());
        }
        return nullptr;
    }

  private:
    std::mutex mutex_;
    const std::string file_;
    const std::vector<RecordedEvent> events_;
    std::size_t next_ = 0;
    bool stopped_ = false;
    // When the drive was last seen gone, and the answer to a search for it until it is back.
    std::uint64_t goneAt_ = 0;
    RecordedEvent notYet_;
};

// The recorded call result: a failed call leaves its system error code behind.
bool Answer(const RecordedEvent* event) {
    if (event != nullptr && !event->ok) {
        native::SetSystemError(event->err);
    }
    return event != nullptr && event->ok;
}

template <typename Record>
bool AnswerRecord(const RecordedEvent* event, Record& record) {
    if (!Answer(event)) {
        return false;
    }
    record = Record{};
    std::copy_n(event->record.begin(), std::min(event->record.size(), sizeof record),
                reinterpret_cast<std::uint8_t*>(&record));
    return true;
}

class ReplayHandle : public DeviceHandle {
  public:
    explicit ReplayHandle(std::shared_ptr<ReplayStream> stream) : stream_(std::move(stream)) {}
    // A handle whose drive left the system is let go without a close.
    ~ReplayHandle() override {
        if (!gone_) {
            stream_->Take({EventKind::Close});
        }
    }

    bool Present(std::uint32_t& error) override {
        const RecordedEvent* event = stream_->TakeGone();
        if (event == nullptr) {
            return true;
        }
        error = event->err;
        gone_ = true;
        return false;
    }

    ScsiOutcome Execute(const ScsiRequest& request) override {
        Asked asked{EventKind::Command};
        asked.request = &request;
        if (request.direction == DataDirection::Out && request.data != nullptr &&
            request.dataLength > 0) {
            std::uint8_t digest[native::kSha256Size];
            native::Sha256(request.data, request.dataLength, digest);
            for (std::size_t i = 0; i < sizeof digest; ++i) {
                asked.sha256[2 * i] = kDigits[digest[i] >> 4];
                asked.sha256[2 * i + 1] = kDigits[digest[i] & 0x0F];
            }
        }
        const RecordedEvent* event = stream_->Take(asked);
        ScsiOutcome outcome;
        if (!Answer(event)) {
            return outcome;
        }
        outcome.delivered = true;
        outcome.status = event->status;
        if (request.direction == DataDirection::In && request.data != nullptr) {
            // Copies by iterator: an empty recorded answer has no bytes to point at.
            std::copy_n(event->reply.begin(),
                        std::min<std::size_t>(event->reply.size(), request.dataLength),
                        request.data);
        }
        outcome.dataTransferred = event->moved;
        if (request.sense != nullptr) {
            outcome.senseLength = static_cast<std::uint8_t>(
                std::min<std::size_t>(event->sense.size(), request.senseCapacity));
            std::copy_n(event->sense.begin(), outcome.senseLength, request.sense);
        }
        return outcome;
    }

    bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) override {
        return AnswerRecord(stream_->Take({EventKind::Capabilities}), capabilities);
    }

    bool GetAddress(SCSI_ADDRESS& address) override {
        return AnswerRecord(stream_->Take({EventKind::Address}), address);
    }

    bool ControlMediaChange(bool preventNotification) override {
        Asked asked{EventKind::MediaChange};
        asked.byte = preventNotification ? 1 : 0;
        return Answer(stream_->Take(asked));
    }

  private:
    std::shared_ptr<ReplayStream> stream_;
    bool gone_ = false;
};

class ReplayTarget : public DeviceTarget {
  public:
    ReplayTarget(std::shared_ptr<ReplayStream> stream, std::string warning)
        : stream_(std::move(stream)), warning_(std::move(warning)) {}

    std::unique_ptr<DeviceHandle> Open(std::uint32_t access) override {
        Asked asked{EventKind::Open};
        asked.access = access;
        if (!Answer(stream_->Take(asked))) {
            return nullptr;
        }
        return std::make_unique<ReplayHandle>(stream_);
    }

    std::unique_ptr<DeviceHandle> Refind(const DriveIdentity&, std::uint32_t, std::string& path,
                                         std::uint32_t& error) override {
        const RecordedEvent* event = stream_->Take({EventKind::Reopen});
        if (event == nullptr || !event->ok) {
            error = event != nullptr ? event->err : 0;
            return nullptr;
        }
        path = event->path;
        return std::make_unique<ReplayHandle>(stream_);
    }

    std::string StartupWarning() override { return warning_; }
    // Its answers come at once: waits keep the program's own clock, virtual or real.
    bool IsRealDrive() const override { return false; }

  private:
    std::shared_ptr<ReplayStream> stream_;
    std::string warning_;
};

// "FILE#E" picks drive E's stream; "FILE" the recording's only drive.
void SplitPick(const std::string& source, std::string& file, char& letter) {
    const std::size_t size = source.size();
    if (size > 2 && source[size - 2] == '#' && source[size - 1] >= 'A' && source[size - 1] <= 'Z') {
        file = source.substr(0, size - 2);
        letter = source[size - 1];
    } else {
        file = source;
        letter = 0;
    }
}

std::string Letters(const std::string& drives) {
    std::string letters;
    for (char letter : drives) {
        letters += (letters.empty() ? "" : ", ") + std::string(1, letter);
    }
    return letters;
}

}  // namespace

std::unique_ptr<DeviceTarget> MakeReplayTarget(const std::string& source, std::string& error) {
    std::string file;
    char letter = 0;
    SplitPick(source, file, letter);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read '" + file + "'";
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    replay::Recording recording;
    if (!replay::ParseRecording(text.str(), recording, error)) {
        error = file + ", " + error;
        return nullptr;
    }
    const std::string& drives = recording.drives;
    if (letter == 0 && drives.size() == 1) {
        letter = drives[0];
    }
    if (letter == 0 || drives.find(letter) == std::string::npos) {
        error = drives.empty()
                    ? file + " holds no drive"
                    : file + " holds drive" + (drives.size() > 1 ? "s " : " ") + Letters(drives) +
                          ": pick one as replay:" + file + "#" + drives[0];
        return nullptr;
    }
    auto stream = recording.streams.find(letter);
    std::vector<RecordedEvent> events;
    if (stream != recording.streams.end()) {
        events = std::move(stream->second);
    }
    std::string warning;
    const std::string program = RecordingProgramVersion();
    if (recording.program != program) {
        warning = "replay of " + file + ": made by velmtool " + recording.program + " on " +
                  recording.system + ", this is " + program +
                  "; replayed by its content, so a difference stops it";
    }
    return std::make_unique<ReplayTarget>(std::make_shared<ReplayStream>(file, std::move(events)),
                                          std::move(warning));
}

}  // namespace platform::devices
