/*
 * Turns each on-screen event into a one-line JSON object and writes it out, flushing after every
 * line so a reader sees each event as soon as it happens. Each public method builds an
 * ordered_json, so keys come out in the order written, with "ev" first, and passes it to Write.
 */
#include "platform/headless/transcript.h"

#include <nlohmann/json.hpp>

namespace platform::headless {

using Event = nlohmann::ordered_json;

template <class Json>
void Transcript::Write(const Json& event) {
    // dump(-1) writes the object on one line with no indentation. The false keeps non-ASCII text
    // as raw UTF-8 rather than escaping it. The replace handler turns invalid UTF-8 into U+FFFD
    // instead of throwing.
    m_out << event.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
}

void Transcript::Dialog(int id) {
    Write(Event{{"ev", "dialog"}, {"id", id}});
}

void Transcript::Text(int id, const std::string& text) {
    Write(Event{{"ev", "text"}, {"id", id}, {"text", text}});
}

void Transcript::Enable(int id, bool on) {
    Write(Event{{"ev", "enable"}, {"id", id}, {"on", on}});
}

void Transcript::ListReset() {
    Write(Event{{"ev", "list"}, {"op", "reset"}});
}

void Transcript::ListInsert(int position, const std::string& text) {
    Write(Event{{"ev", "list"}, {"op", "insert"}, {"pos", position}, {"text", text}});
}

void Transcript::ListDelete(int position) {
    Write(Event{{"ev", "list"}, {"op", "delete"}, {"pos", position}});
}

void Transcript::ListSelect(int position) {
    Write(Event{{"ev", "list"}, {"op", "select"}, {"pos", position}});
}

void Transcript::Range(int low, int high) {
    Write(Event{{"ev", "range"}, {"lo", low}, {"hi", high}});
}

void Transcript::Progress(int position) {
    Write(Event{{"ev", "progress"}, {"pos", position}});
}

void Transcript::Box(const std::string& caption, const std::string& text, UINT style, int answer) {
    Write(Event{
        {"ev", "box"}, {"caption", caption}, {"text", text}, {"style", style}, {"answer", answer}});
}

void Transcript::Menu(UINT command, const std::string& text) {
    Write(Event{{"ev", "menu"}, {"cmd", command}, {"text", text}});
}

void Transcript::FileDialog(const std::optional<std::string>& path) {
    // "path" starts as null, so a dialog that returns no path still writes the key as "path":null.
    Event event{{"ev", "filedialog"}, {"path", nullptr}};
    if (path.has_value()) {
        event["path"] = *path;
    }
    Write(event);
}

void Transcript::End(int id, INT_PTR result) {
    Write(Event{{"ev", "end"}, {"id", id}, {"result", result}});
}

}  // namespace platform::headless
