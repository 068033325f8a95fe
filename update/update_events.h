#pragma once
// What the update engine tells its face. The dialog turns these into its log, boxes, progress bar
// and drive list; the command line into its progress, log file and report. Called on the thread
// that runs the engine, in the order things happen; each returns once the face has dealt with it
// (a box has been closed, a question answered).

#include <string>

#include "platform/types.h"

class UpdateEvents {
  public:
    virtual ~UpdateEvents() = default;

    // A line of the progress log: its catalog id (0 for a text held in the code) and its text,
    // which carries its own leading line breaks.
    virtual void LogLine(platform::UINT id, const std::string& text) = 0;
    // A box the person closes; the run waits until then.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // A question before the update: true to go on.
    virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
    // The progress bar, 0 to 100: set to a position, or moved on by a step.
    virtual void SetProgress(int position) = 0;
    virtual void AdvanceProgress(int step) = 0;
    // The drive told its identity after the update: INQUIRY bytes 8..35 (vendor, product and
    // revision) and the revision alone, as texts.
    virtual void DriveIdentified(const std::string& identity, const std::string& revision) = 0;
    // The run is over: the drive is closed and its media-change notification is on again. A
    // request to end the program that came while the drive was being written is still held
    // (platform/termination.h): the face ends the hold once it has told what it must.
    virtual void UpdateEnded() = 0;
};
