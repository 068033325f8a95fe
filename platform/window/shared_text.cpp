#include "platform/window/shared_text.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Room to grow into, so that a log's lines are written in place and a new buffer (which the window
// thread compares once in full) is needed only each time the log has doubled.
std::size_t CapacityFor(std::size_t size) {
    return std::max<std::size_t>(64, 2 * size);
}

}  // namespace

SharedText::SharedText(std::string_view text) : m_size(text.size()) {
    if (!text.empty()) {
        auto bytes = std::make_shared_for_overwrite<char[]>(text.size());
        std::copy(text.begin(), text.end(), bytes.get());
        m_bytes = std::move(bytes);
    }
}

SharedText::SharedText(std::shared_ptr<const char[]> bytes, std::size_t size)
    : m_bytes(std::move(bytes)), m_size(size) {}

SharedText SharedTextWriter::Next(std::string_view text) {
    const bool extends = m_bytes != nullptr && text.size() >= m_size &&
                         std::memcmp(text.data(), m_bytes.get(), m_size) == 0;
    if (extends && text.size() <= m_capacity) {
        // Past every text handed over from this buffer: no reader looks at these bytes.
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(m_size), text.end(),
                  m_bytes.get() + m_size);
    } else {
        // A text handed over is never written again: a new or longer text gets a new buffer.
        m_capacity = CapacityFor(text.size());
        m_bytes = std::make_shared_for_overwrite<char[]>(m_capacity);
        std::copy(text.begin(), text.end(), m_bytes.get());
    }
    m_size = text.size();
    return SharedText(m_bytes, m_size);
}

}  // namespace platform
