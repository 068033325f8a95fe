#pragma once
// State of the update engine shared between the Start command, the worker and the dialog.

#include <atomic>

// Set while an update runs: by the Start command before the worker is created and by the worker;
// cleared by the worker's last step. Read by the Start and close commands on the UI thread.
extern std::atomic<int> g_bUpdating;
extern int g_bKernelUpdate;
