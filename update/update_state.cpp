/*
 * Defines the two shared flags that update_state.h declares.
 */
#include "update/update_state.h"

std::atomic<int> g_bUpdating{0};
int g_bKernelUpdate = 0;
