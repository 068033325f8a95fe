#pragma once
// Texts handed from the user-interface thread to a toolkit's window thread. A growing log is not
// copied whole for each new line: its bytes live in a buffer that is only ever written past the end
// of what was handed over, so every text handed over stays as it was while the writer adds to the
// buffer.

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {

// A text as handed over: never changes, cheap to copy, readable on any thread.
class SharedText {
  public:
    SharedText() = default;
    // A copy of text in a buffer of its own.
    explicit SharedText(std::string_view text);

    // Valid while this object (or a copy of it) lives.
    std::string_view View() const { return {m_bytes.get(), m_size}; }

  private:
    friend class SharedTextWriter;
    SharedText(std::shared_ptr<const char[]> bytes, std::size_t size);

    std::shared_ptr<const char[]> m_bytes;
    std::size_t m_size = 0;
};

// One window's text as the user-interface thread hands it over; used on that thread only.
class SharedTextWriter {
  public:
    // text as a SharedText. When text extends the text handed over last, only its new bytes are
    // written, after the old ones in the same buffer while it has room: then the result views the
    // same bytes as the last one, and the window thread need not compare them.
    SharedText Next(std::string_view text);

  private:
    std::shared_ptr<char[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

}  // namespace platform
