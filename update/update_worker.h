#pragma once
// The update worker thread and its steps on the drive.

#include "platform/types.h"

enum class SenseReportVariant { Readiness, BufferRead, WriteBuffer };

platform::DWORD UpdateThreadProc(void* parameter);
int ReadKernelState();
bool IsSecondaryVendorBlank();
int SendModeSwitch();
void ReportSenseError(SenseReportVariant variant);
// After a WRITE BUFFER that succeeded: false, with the transfer error reported, when the drive
// took only part of the block (the rest would be a hole in what it keeps).
bool DriveTookWholeBlock();
