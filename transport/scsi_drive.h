#pragma once
// One drive opened by letter and the four commands sent to it, with everything the transport knows
// about it: its handle, SCSI address and adapter limits, the pass-through request block, the last
// INQUIRY's data and the last command's result, sense class and sense text. Not thread-safe: one
// thread sends commands at a time. Closing is explicit (CloseDrive) and also done on destruction.

#include <cstddef>
#include <string>

#include "platform/device.h"
#include "transport/drive_protocol.h"
#include "transport/pass_through.h"

class ScsiDrive {
  public:
    // transferBuf is the run's transfer buffer (TransferBuffers), which TEST UNIT READY names
    // without moving data; it may be null and must outlive the object.
    explicit ScsiDrive(unsigned char* transferBuf = nullptr);
    ~ScsiDrive();
    ScsiDrive(const ScsiDrive&) = delete;
    ScsiDrive& operator=(const ScsiDrive&) = delete;

    // Opens "\\.\X:" and reads its capabilities and address; 1 on success, 0 on failure. When a
    // query after the open fails, the new handle is closed again. A handle still open from an
    // earlier OpenDrive is closed first.
    int OpenDrive(char driveLetter);
    // Closes the handle (unchecked); returns 0. Nothing happens when none is open.
    int CloseDrive();
    // After a restart: when the system reports the drive gone, finds it again by identity (the 24
    // bytes of vendor and product, as a drive list entry holds them) and by its SCSI address, for
    // up to 30 s. 1 when the drive is there, 0 when it was not found (its commands then fail).
    int ReconnectDrive(const unsigned char* identity);
    // INQUIRY: 1 for a supported identity, 0 for another device, -1 when it fails.
    int IsSupportedDrive();

    // The commands; each returns CmdResult() (0 for success). INQUIRY reads 96 bytes into
    // InquiryData(); bytes the drive does not return keep their old values.
    int Inquiry();
    int TestUnitReady();
    // bufferId and mode use their low 8 bits, offset its low 24, the CDB carries length's low 16
    // bits. A dataBuffer that the platform cannot resolve for length bytes (null, unknown, too
    // short) is not sent and not touched: the command fails with CMD_RESULT_CHECK_CONDITION and no
    // sense, as a failed call would.
    int ReadBuffer(int bufferId, int mode, unsigned int offset, unsigned int length,
                   void* dataBuffer);
    int WriteBuffer(int bufferId, int mode, unsigned int offset, unsigned int length,
                    void* dataBuffer);

    // True when the last INQUIRY succeeded and its own answer reached byte `end` of InquiryData()
    // (exclusive): whatever an earlier INQUIRY left past its answer must decide nothing.
    bool InquiryAnswerReaches(std::size_t end) const;
    // True when the last command's data phase moved fewer bytes than it asked for, by the count
    // the platform wrote back. A platform that keeps no count writes the whole length back.
    bool LastTransferFellShort() const;

    bool IsOpen() const { return m_hDrive != nullptr; }
    // The last INQUIRY's data; a caller may end a text in it (byte 36 := 0).
    unsigned char* InquiryData() { return m_InquiryData; }
    const unsigned char* InquiryData() const { return m_InquiryData; }
    const platform::SCSI_ADDRESS& ScsiAddress() const { return m_ScsiAddress; }
    // The adapter's limits as OpenDrive read them; all zero before a successful open.
    const platform::IO_SCSI_CAPABILITIES& ScsiCapabilities() const { return m_ScsiCapabilities; }
    int CmdResult() const { return m_nCmdResult; }
    int SenseClass() const { return m_nSenseClass; }
    // "%02x-%02x-%02x" of the last sense key, ASC and ASCQ.
    const std::string& SenseCode() const { return m_strSenseCode; }
    // Set when the last command's call failed with neither status nor sense: SenseCode() then
    // still holds an earlier command's text and says nothing about this one.
    bool CallFailedWithoutSense() const { return m_bCallFailedWithoutSense; }
    const PassThroughBlock& Block() const { return m_PassThroughBlock; }

  private:
    enum class Direction { In, Out };

    // Sends the block as built, evaluates the answer and returns CmdResult().
    int SendBlock();
    // Evaluates the built block as a call that failed without status or sense, never sending it.
    int FailUnsent();
    int SendBufferCommand(Direction direction, int bufferId, int mode, unsigned int offset,
                          unsigned int length, void* dataBuffer);
    void Evaluate(platform::BOOL success);

    unsigned char* m_pTransferBuf;
    platform::HANDLE m_hDrive = nullptr;
    platform::SCSI_ADDRESS m_ScsiAddress{};
    platform::IO_SCSI_CAPABILITIES m_ScsiCapabilities{};
    PassThroughBlock m_PassThroughBlock{};
    // Registered with the platform for the object's life (constructor to destructor), so that
    // requests can name it and no command has to register it.
    unsigned char m_InquiryData[protocol::INQUIRY_DATA_SIZE] = {};
    platform::DWORD m_InquiryReference = 0;
    // Bytes of m_InquiryData that the last INQUIRY's own answer filled; 0 after a failure.
    std::size_t m_InquiryAnswerLength = 0;
    // The data length the last command asked for; the block's own field holds the count moved.
    platform::ULONG m_RequestedLength = 0;
    int m_nCmdResult = 0;
    int m_nSenseClass = 0;
    std::string m_strSenseCode;
    bool m_bCallFailedWithoutSense = false;
};
