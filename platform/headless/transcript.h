#pragma once
// The transcript: one JSON object a line for each thing that happens on screen, in order. Texts
// are written as UTF-8; bytes that are not UTF-8 become U+FFFD.

#include <optional>
#include <ostream>
#include <string>

#include "platform/types.h"

namespace platform::headless {

class Transcript {
  public:
    // Writes to out, which must outlive the transcript; each line is flushed at once.
    explicit Transcript(std::ostream& out) : m_out(out) {}

    void Dialog(int id);
    void Text(int id, const std::string& text);
    void Enable(int id, bool on);
    void ListReset();
    void ListInsert(int position, const std::string& text);
    void ListDelete(int position);
    void ListSelect(int position);
    void Range(int low, int high);
    void Progress(int position);
    void Box(const std::string& caption, const std::string& text, UINT style, int answer);
    void Menu(UINT command, const std::string& text);
    void FileDialog(const std::optional<std::string>& path);
    void End(int id, INT_PTR result);

  private:
    template <class Json>
    void Write(const Json& event);

    std::ostream& m_out;
};

}  // namespace platform::headless
