#pragma once
// Windows asks each top-level window before a logoff or shutdown, and tells a console program's
// handler nothing: a hidden window of the program's own answers for a run without the dialog.

namespace platform::win32 {

// Makes the hidden window on a thread of its own and returns once it can answer: while requests
// to end the program are held, it refuses the session's end. Called once.
void StartSessionEndWindow();

// The hidden window's class name, by which tests find it.
inline constexpr const wchar_t* kSessionEndWindowClass = L"velmtool session end";

}  // namespace platform::win32
