#pragma once
// The update worker thread and its steps on the drive.

#include "platform/types.h"

enum class SenseReportVariant { Readiness, BufferRead, WriteBuffer };

platform::DWORD UpdateThreadProc(void* parameter);
int ReadKernelState();
bool IsSecondaryVendorBlank();
int SendModeSwitch();
void ReportSenseError(SenseReportVariant variant);
