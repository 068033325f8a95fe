#pragma once
// Texts held in the code rather than in the catalog: English, or Japanese when the OEM code page
// is 932. And how a message names a file.

#include <string>

#include "firmware/firmware_file.h"
#include "platform/types.h"

constexpr platform::UINT OEM_CODE_PAGE_JAPANESE = 932;

// True when texts held in the code are to be shown in Japanese.
inline bool UseJapaneseLiterals(platform::UINT oemCodePage) {
    return oemCodePage == OEM_CODE_PAGE_JAPANESE;
}

// The last 12 bytes of a path (the whole path when it is shorter): how messages name a file.
std::string PathTail(const std::string& path);

// The Start command's question, and its caption.
std::string ConfirmationText(bool japanese, const std::string& driveVersion,
                             const std::string& fileVersion);
std::string ConfirmationCaption(bool japanese);

// A file refused before anything is written: the reason that follows its tail, the box's caption,
// and the log line ("\r\n", the tail, the reason).
std::string ImageFaultReason(bool japanese, ImageFault fault, unsigned char kind);
std::string ImageFaultCaption(bool japanese, ImageFault fault);
std::string ImageRefusalLine(const std::string& path, const std::string& reason);

// The refusal of an adapter that cannot carry the pieces, with the limits in the way.
std::string AdapterRefusal(bool japanese, const std::string& limits);
std::string AdapterRefusalCaption(bool japanese);

// The refusal of a file whose SHA-256 (actual) is not the one given (expected).
std::string DigestRefusal(bool japanese, const std::string& path, const std::string& actual,
                          const std::string& expected);
std::string DigestRefusalCaption(bool japanese);

// The refusal of an update on battery power.
std::string BatteryRefusal(bool japanese);
std::string BatteryRefusalCaption(bool japanese);

// The drive threw the image away: it still runs the revision it had before the update.
std::string UpdateNotTakenLine(bool japanese, const std::string& revision);

// Told once when a request to end the program comes while the drive is being written.
std::string UpdateCannotBeInterrupted(bool japanese);

// Shown where the system lists what holds off sleep and shutdown.
std::string UpdateUnderWay(bool japanese, char driveLetter);

// Without its transfer buffer nothing can be sent to a drive: the tool does not start.
std::string NoTransferBufferText(bool japanese);
std::string NoTransferBufferCaption(bool japanese);
