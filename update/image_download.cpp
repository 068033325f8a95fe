#include <string>

#include "firmware/firmware_layout.h"
#include "resources/resource_ids.h"
#include "transport/sense_evaluation.h"
#include "update/literal_texts.h"
#include "update/update_engine.h"

namespace {

constexpr std::size_t KIND_TEST_READ_SIZE = 0x1000;
constexpr int KERNEL_IMAGE_PIECES = KERNEL_IMAGE_SIZE / IMAGE_PIECE_SIZE;
constexpr int NORMAL_IMAGE_PIECES = NORMAL_IMAGE_SIZE / IMAGE_PIECE_SIZE;
constexpr int MAX_RETRY_COUNT = 10;
constexpr int PROGRESS_PER_PIECE = 2;

UpdateReason FaultOutcomeReason(ImageFault fault) {
    return fault == ImageFault::WrongKind ? UpdateReason::FileKind : UpdateReason::FileShort;
}

}  // namespace

// Before anything changes the drive: false, with a box and a log line, when the file holds an
// image of another kind or is shorter than an image of its kind.
bool UpdateEngine::ImageFileIsWholeOfKind(FirmwareFile& file, unsigned char kind) {
    const ImageFault fault = file.JudgeImage(kind);
    if (fault == ImageFault::None) {
        return true;
    }
    DecideStop(FaultOutcomeReason(fault));
    const bool japanese = m_reporter->UseJapaneseLiterals();
    const std::string reason = ImageFaultReason(japanese, fault, kind);
    m_reporter->ShowMessage(PathTail(file.Path()) + reason, ImageFaultCaption(japanese, fault));
    m_reporter->AppendLogText(ImageRefusalLine(file.Path(), reason));
    return false;
}

int UpdateEngine::DownloadKernelImage() {
    return DownloadImage(m_kernelFile, IMAGE_KIND_KERNEL, protocol::BUFFER_KERNEL_IMAGE,
                         KERNEL_IMAGE_PIECES, false);
}

int UpdateEngine::DownloadNormalImage() {
    return DownloadImage(m_normalFile, IMAGE_KIND_NORMAL, protocol::BUFFER_NORMAL_IMAGE,
                         NORMAL_IMAGE_PIECES, true);
}

int UpdateEngine::DownloadImage(FirmwareFile& file, unsigned char kind, int bufferId, int pieces,
                                bool advancesProgress) {
    const bool japanese = m_reporter->UseJapaneseLiterals();
    // Judged before anything changed the drive too; this is for a file rewritten since.
    const ImageFault fault = file.JudgeImageAgain(kind, m_pTransferBuf, KIND_TEST_READ_SIZE);
    if (fault != ImageFault::None) {
        DecideStop(FaultOutcomeReason(fault));
        m_reporter->AppendLogText(
            ImageRefusalLine(file.Path(), ImageFaultReason(japanese, fault, kind)));
        return 0;
    }

    int retries = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const unsigned int offset = static_cast<unsigned int>(piece * IMAGE_PIECE_SIZE);
        // A file that shrank since its size was judged must not send stale buffer bytes.
        if (!file.ReadNextPiece(m_pTransferBuf, IMAGE_PIECE_SIZE)) {
            DecideStop(UpdateReason::FileShort);
            m_reporter->AppendLogText(ImageRefusalLine(
                file.Path(), ImageFaultReason(japanese, ImageFault::TooShort, kind)));
            return 0;
        }
        int result = m_drive.WriteBuffer(bufferId, protocol::MODE_MICROCODE_OFFSETS, offset,
                                         IMAGE_PIECE_SIZE, m_pTransferBuf);
        while (result != CMD_RESULT_GOOD && m_drive.SenseClass() == SENSE_CLASS_COMM_TIMEOUT) {
            if (retries > MAX_RETRY_COUNT) {
                ReportTransferError();
                return 0;
            }
            ++retries;
            result = m_drive.WriteBuffer(bufferId, protocol::MODE_MICROCODE_OFFSETS, offset,
                                         IMAGE_PIECE_SIZE, m_pTransferBuf);
        }
        // Any other failure leaves a hole in the image: going on would report success over it.
        if (result != CMD_RESULT_GOOD) {
            StopForDriveError(SenseReportVariant::WriteBuffer);
            return 0;
        }
        // A piece taken in part is a hole too; sending it again would not say what the drive kept.
        if (!DriveTookWholeBlock()) {
            return 0;
        }
        if (advancesProgress) {
            m_events.AdvanceProgress(PROGRESS_PER_PIECE);
        }
    }
    return 1;
}
