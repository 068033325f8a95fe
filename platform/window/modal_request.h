#pragma once
// Waiting on the user-interface thread for a backend's answer that may come from any thread.

#include <memory>
#include <optional>
#include <utility>

#include "platform/window/ui_thread.h"

namespace platform::ui {

// Holds the first answer given; later answers are ignored.
template <class T>
class PendingAnswer {
  public:
    PendingAnswer() : m_state(std::make_shared<std::optional<T>>()) {}

    // The callback for the backend: carries the answer over to the user-interface thread.
    auto Callback() const {
        return [state = m_state](T answer) {
            auto store = [state, answer = std::move(answer)]() mutable {
                if (!state->has_value()) {
                    *state = std::move(answer);
                }
            };
            if (OnUiThread() || !Post(store)) {
                store();
            }
            Wake();
        };
    }

    // Serves queued work until the answer is in. User-interface thread.
    T Wait() {
        RunUntil([&] { return m_state->has_value(); });
        return std::move(**m_state);
    }

  private:
    std::shared_ptr<std::optional<T>> m_state;
};

}  // namespace platform::ui
