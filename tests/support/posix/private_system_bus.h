#pragma once
// A D-Bus daemon of the test's own standing in as the system bus (DBUS_SYSTEM_BUS_ADDRESS, for
// as long as the object lives, children included), with python3-dbusmock's services on it as a
// test asks.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

// Waits, within a generous bound, for something a child process does at its own pace.
bool Eventually(const std::function<bool()>& done);

class PrivateSystemBus {
  public:
    explicit PrivateSystemBus(const TempFolder& folder);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // Whether the bus, and every service started on it, answer.
    bool Ready() const { return m_ready; }

    // Starts dbusmock's template (its output in the folder as TEMPLATE.log) with parameters (a
    // JSON object's text; empty: none) and waits until busName is owned on the bus.
    void StartMock(const std::string& templateName, const std::string& busName,
                   const std::string& parameters = "");

    // Sets a boolean property of an object on the bus, as dbusmock lets a test; false when the
    // call fails.
    static bool SetBoolean(const char* busName, const char* path, const char* interface,
                           const char* name, bool value);

  private:
    const TempFolder& m_folder;
    std::vector<pid_t> m_children;  // the daemon first
    bool m_ready = false;
    ScopedEnv m_env;
};

}  // namespace testsupport
