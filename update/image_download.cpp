#include <array>
#include <cstdint>
#include <string>

#include "firmware/firmware_layout.h"
#include "platform/files.h"
#include "resources/resource_ids.h"
#include "transport/sense_evaluation.h"
#include "ui/progress_log.h"
#include "ui/transport_objects.h"
#include "ui/updater_dlg.h"
#include "update/update_outcome.h"
#include "update/update_worker.h"

using namespace platform;

namespace {

constexpr DWORD KIND_TEST_READ_SIZE = 0x1000;
constexpr int WRITE_BUFFER_MODE_SAVE = 7;
constexpr int KERNEL_IMAGE_BUFFER = 0xFE;
constexpr int NORMAL_IMAGE_BUFFER = 0xF0;
constexpr int KERNEL_IMAGE_PIECES = KERNEL_IMAGE_SIZE / IMAGE_PIECE_SIZE;
constexpr int NORMAL_IMAGE_PIECES = NORMAL_IMAGE_SIZE / IMAGE_PIECE_SIZE;
constexpr int MAX_RETRY_COUNT = 10;
constexpr int PROGRESS_PER_PIECE = 2;

// The log line that names a file refused by a download: its tail, then the reason.
std::string RefusalLine(const char* path, const char* reason) {
    return "\r\n" + PathTail(path) + reason;
}

const char* WrongKindReason(unsigned char kind) {
    if (kind == IMAGE_KIND_KERNEL) {
        return UseJapaneseLiterals() ? " は，カーネルファイルではありません."
                                     : " is not Kernel file.";
    }
    return UseJapaneseLiterals() ? " は，ノーマルファイルではありません." : " is not Normal file.";
}

const char* TooShortReason(unsigned char kind) {
    if (kind == IMAGE_KIND_KERNEL) {
        return UseJapaneseLiterals() ? " は，カーネルファイルとしては短すぎます."
                                     : " is too short for a Kernel file.";
    }
    return UseJapaneseLiterals() ? " は，ノーマルファイルとしては短すぎます."
                                 : " is too short for a Normal file.";
}

const char* RefusalCaption(bool wrongKind) {
    if (!UseJapaneseLiterals()) {
        return "Update stopped";
    }
    return wrongKind ? "ファイルの種類エラー" : "ファイルサイズエラー";
}

std::uint64_t ImageSize(unsigned char kind) {
    return kind == IMAGE_KIND_KERNEL ? KERNEL_IMAGE_SIZE : NORMAL_IMAGE_SIZE;
}

std::uint64_t FileSize(HANDLE file) {
    LONG high = 0;
    const DWORD low = SetFilePointer(file, 0, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER) {
        return 0;
    }
    return (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
}

enum class ImageFault { None, WrongKind, TooShort };

// Whether the open file can hold an image of kind, from its first headBytes bytes at head: the
// kind first, where the file holds it, then the size. A file too short to hold the kind byte is
// short, never judged by whatever the buffer held at that position; a short file sent would write
// stale buffer bytes to the drive as firmware.
ImageFault JudgeImageFile(HANDLE file, const unsigned char* head, DWORD headBytes,
                          unsigned char kind) {
    const bool holdsKind = headBytes > HEADER_IMAGE_KIND_OFFSET;
    if (holdsKind && head[HEADER_IMAGE_KIND_OFFSET] != kind) {
        return ImageFault::WrongKind;
    }
    if (!holdsKind || FileSize(file) < ImageSize(kind)) {
        return ImageFault::TooShort;
    }
    return ImageFault::None;
}

const char* FaultReason(ImageFault fault, unsigned char kind) {
    return fault == ImageFault::WrongKind ? WrongKindReason(kind) : TooShortReason(kind);
}

UpdateReason FaultOutcomeReason(ImageFault fault) {
    return fault == ImageFault::WrongKind ? UpdateReason::FileKind : UpdateReason::FileShort;
}

}  // namespace

bool CUpdaterDlg::ImageFileIsWholeOfKind(const char* path, unsigned char kind) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DecideStop(UpdateReason::FileUnreadable);
        ReportFileOpenFailure(path);
        return false;
    }
    std::array<unsigned char, HEADER_IMAGE_KIND_OFFSET + 1> head{};
    DWORD bytesRead = 0;
    ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &bytesRead, nullptr);
    const ImageFault fault = JudgeImageFile(file, head.data(), bytesRead, kind);
    CloseHandle(file);
    if (fault == ImageFault::None) {
        return true;
    }
    DecideStop(FaultOutcomeReason(fault));
    const char* reason = FaultReason(fault, kind);
    MessageBox((PathTail(path) + reason).c_str(), RefusalCaption(fault == ImageFault::WrongKind),
               MB_OK);
    AppendLogText(RefusalLine(path, reason).c_str());
    return false;
}

int CUpdaterDlg::DownloadKernelImage(const char* path) {
    return DownloadImage(path, IMAGE_KIND_KERNEL, KERNEL_IMAGE_BUFFER, KERNEL_IMAGE_PIECES, false);
}

int CUpdaterDlg::DownloadNormalImage(const char* path) {
    return DownloadImage(path, IMAGE_KIND_NORMAL, NORMAL_IMAGE_BUFFER, NORMAL_IMAGE_PIECES, true);
}

int CUpdaterDlg::DownloadImage(const char* path, unsigned char kind, int bufferId, int pieces,
                               bool advancesProgress) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DecideStop(UpdateReason::FileUnreadable);
        ReportFileOpenFailure(path);
        return 0;
    }
    DWORD bytesRead = 0;
    ReadFile(file, TransferBuf(), KIND_TEST_READ_SIZE, &bytesRead, nullptr);
    // Checked before anything changed the drive too; this is for a file replaced since.
    const ImageFault fault = JudgeImageFile(file, TransferBuf(), bytesRead, kind);
    if (fault != ImageFault::None) {
        DecideStop(FaultOutcomeReason(fault));
        AppendLogText(RefusalLine(path, FaultReason(fault, kind)).c_str());
        CloseHandle(file);
        return 0;
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);

    int retries = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const unsigned int offset = static_cast<unsigned int>(piece * IMAGE_PIECE_SIZE);
        // A file that shrank since its size was checked must not send stale buffer bytes.
        if (!ReadFile(file, TransferBuf(), IMAGE_PIECE_SIZE, &bytesRead, nullptr) ||
            bytesRead != IMAGE_PIECE_SIZE) {
            DecideStop(UpdateReason::FileShort);
            AppendLogText(RefusalLine(path, TooShortReason(kind)).c_str());
            CloseHandle(file);
            return 0;
        }
        int result = TheDrive().WriteBuffer(bufferId, WRITE_BUFFER_MODE_SAVE, offset,
                                            IMAGE_PIECE_SIZE, TransferBuf());
        while (result != CMD_RESULT_GOOD && TheDrive().SenseClass() == SENSE_CLASS_COMM_TIMEOUT) {
            if (retries > MAX_RETRY_COUNT) {
                DecideStop(UpdateReason::Transfer);
                ReportMessage(IDS_TRANSFER_ERROR, IDS_TRANSFER_ERROR_CAPTION,
                              IDS_LOG_TRANSFER_ERROR, MB_OK);
                CloseHandle(file);
                return 0;
            }
            ++retries;
            result = TheDrive().WriteBuffer(bufferId, WRITE_BUFFER_MODE_SAVE, offset,
                                            IMAGE_PIECE_SIZE, TransferBuf());
        }
        // Any other failure leaves a hole in the image: going on would report success over it.
        if (result != CMD_RESULT_GOOD) {
            ReportSenseError(SenseReportVariant::WriteBuffer);
            CloseHandle(file);
            return 0;
        }
        // A piece taken in part is a hole too; sending it again would not say what the drive kept.
        if (!DriveTookWholeBlock()) {
            CloseHandle(file);
            return 0;
        }
        if (advancesProgress) {
            m_ctlProgress.SendMessage(PBM_DELTAPOS, PROGRESS_PER_PIECE, 0);
        }
    }
    CloseHandle(file);
    return 1;
}
