#include "transport/scsi_drive.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "transport/sense_evaluation.h"

// Opening, reconnecting and identifying the drive live in drive_discovery.cpp.

ScsiDrive::ScsiDrive(unsigned char* transferBuf) : m_pTransferBuf(transferBuf) {
    // The request block names INQUIRY data by reference, so the layer must know the buffer before
    // the first command; registering it here keeps every command free of allocation.
    platform::RegisterFixedBuffer(m_InquiryData, sizeof m_InquiryData);
    m_InquiryReference = platform::BufferReference(m_InquiryData);
}

ScsiDrive::~ScsiDrive() {
    CloseDrive();
    // A registration outliving the array would let a later object at this address resolve.
    platform::UnregisterFixedBuffer(m_InquiryData);
}

int ScsiDrive::CloseDrive() {
    if (m_hDrive != nullptr) {
        platform::CloseHandle(m_hDrive);
        m_hDrive = nullptr;
    }
    return 0;
}

int ScsiDrive::Inquiry() {
    BuildInquiry(m_PassThroughBlock, m_ScsiAddress, m_InquiryReference);
    m_RequestedLength = m_PassThroughBlock.Spt.DataTransferLength;
    const int result = SendBlock();
    // A failed call's count is not trusted: some platforms leave the requested length there.
    m_InquiryAnswerLength = result == CMD_RESULT_GOOD
                                ? std::min<std::size_t>(m_PassThroughBlock.Spt.DataTransferLength,
                                                        protocol::INQUIRY_DATA_SIZE)
                                : 0;
    return result;
}

int ScsiDrive::TestUnitReady() {
    // Sent as data-in with nothing to move; the transfer buffer is only named.
    BuildTestUnitReady(m_PassThroughBlock, m_ScsiAddress,
                       platform::BufferReference(m_pTransferBuf));
    m_RequestedLength = 0;
    return SendBlock();
}

int ScsiDrive::ReadBuffer(int bufferId, int mode, unsigned int offset, unsigned int length,
                          void* dataBuffer) {
    return SendBufferCommand(Direction::In, bufferId, mode, offset, length, dataBuffer);
}

int ScsiDrive::WriteBuffer(int bufferId, int mode, unsigned int offset, unsigned int length,
                           void* dataBuffer) {
    return SendBufferCommand(Direction::Out, bufferId, mode, offset, length, dataBuffer);
}

bool ScsiDrive::InquiryAnswerReaches(std::size_t end) const {
    return m_InquiryAnswerLength >= end;
}

bool ScsiDrive::LastTransferFellShort() const {
    return m_PassThroughBlock.Spt.DataTransferLength < m_RequestedLength;
}

int ScsiDrive::SendBufferCommand(Direction direction, int bufferId, int mode, unsigned int offset,
                                 unsigned int length, void* dataBuffer) {
    const platform::DWORD reference = platform::BufferReference(dataBuffer);
    if (direction == Direction::In) {
        BuildReadBuffer(m_PassThroughBlock, m_ScsiAddress, bufferId, mode, offset, length,
                        reference);
    } else {
        BuildWriteBuffer(m_PassThroughBlock, m_ScsiAddress, bufferId, mode, offset, length,
                         reference);
    }
    m_RequestedLength = length;

    void* resolved = nullptr;
    if (!platform::ResolveBufferReference(reference, length, resolved)) {
        return FailUnsent();
    }
    // Bytes that the drive does not return must read as zero afterwards.
    if (direction == Direction::In && length != 0) {
        std::memset(dataBuffer, 0, length);
    }
    return SendBlock();
}

int ScsiDrive::SendBlock() {
    platform::DWORD bytesReturned = 0;
    const platform::BOOL success = platform::DeviceIoControl(
        m_hDrive, platform::IOCTL_SCSI_PASS_THROUGH_DIRECT, &m_PassThroughBlock,
        sizeof m_PassThroughBlock, &m_PassThroughBlock, sizeof m_PassThroughBlock, &bytesReturned,
        nullptr);
    Evaluate(success);
    return m_nCmdResult;
}

// A data buffer that the layer cannot resolve for the whole length (null, unknown or too short)
// is never sent: the command is evaluated as a call that failed without status or sense.
int ScsiDrive::FailUnsent() {
    m_PassThroughBlock.Spt.SenseInfoLength = 0;
    Evaluate(platform::FALSE);
    return m_nCmdResult;
}

void ScsiDrive::Evaluate(platform::BOOL success) {
    const CommandEvaluation evaluation = ::EvaluateCommandResult(success, m_PassThroughBlock);
    m_nCmdResult = evaluation.result;
    m_nSenseClass = evaluation.senseClass;
    m_bCallFailedWithoutSense = evaluation.callFailedWithoutSense;
    if (evaluation.senseRead) {
        m_strSenseCode = FormatSenseCode(m_PassThroughBlock.SenseBuffer);
    }
}
