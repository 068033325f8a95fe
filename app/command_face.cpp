/*
 * Implements the update engine's callbacks for the command line. Log pieces accumulate into one
 * text that is handed whole to the progress display. Positions are tracked and forwarded, the last
 * message is kept, and every confirmation is answered yes.
 */
#include "app/command_face.h"

void CommandFace::StartDrive() {
    m_log.clear();
    m_lastBox.clear();
}

void CommandFace::LogLine(platform::UINT /*id*/, const std::string& text) {
    m_log += text;
    m_progress.Log(m_log);
}

void CommandFace::ShowMessage(const std::string& text, const std::string& /*caption*/) {
    m_lastBox = text;
}

bool CommandFace::Confirm(const std::string& /*text*/, const std::string& /*caption*/) {
    return true;
}

void CommandFace::SetProgress(int position) {
    m_position = position;
    m_progress.Progress(m_position);
}

void CommandFace::AdvanceProgress(int step) {
    m_position += step;
    m_progress.Progress(m_position);
}

void CommandFace::DriveIdentified(const std::string& /*identity*/,
                                  const std::string& /*revision*/) {}

void CommandFace::UpdateEnded() {}
