/*
 * The about box, built from its dialog layout with default handling.
 */
#include "ui/about_dlg.h"

#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
