/*
 * Works out the pixel sides of a window's big and small icons for a DPI. Each side comes from the
 * per-DPI system metric where the system offers it and gives a positive size, and from the
 * start-up metric otherwise. IconMetrics wraps the three system calls behind virtual methods, and
 * IconSidesAt asks only those methods.
 */
#include "platform/win32window/icon_sides.h"

namespace platform::win32window {
namespace {

// A call of user32 that older systems lack, null there; looked up once.
template <typename Call>
Call* UserCall(const char* name) {
    // GetModuleHandleW takes no reference on user32, so nothing has to be freed; a system without
    // the named export yields null from GetProcAddress.
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    return user != nullptr
               ? reinterpret_cast<Call*>(reinterpret_cast<void*>(GetProcAddress(user, name)))
               : nullptr;
}

}  // namespace

UINT IconMetrics::WindowDpi(HWND window) const {
    // The function-local static resolves the call on the first use, in a thread-safe way, and
    // every later call reuses it.
    static const auto call = UserCall<UINT WINAPI(HWND)>("GetDpiForWindow");
    // 0 tells IconSidesAt that the DPI is unknown, so it takes the start-up sizes.
    return call != nullptr ? call(window) : 0;
}

bool IconMetrics::MetricForDpi(int metric, UINT dpi, int& value) const {
    static const auto call = UserCall<int WINAPI(int, UINT)>("GetSystemMetricsForDpi");
    if (call == nullptr) {
        return false;
    }
    value = call(metric, dpi);
    return true;
}

int IconMetrics::Metric(int metric) const {
    return GetSystemMetrics(metric);
}

IconSides IconSidesAt(UINT dpi, const IconMetrics& system) {
    const auto side = [dpi, &system](int metric) {
        int value = 0;
        // A zero or negative result is not taken as a size; for example, dpi 144 gives 48 for
        // SM_CXICON where the per-DPI call exists, and the start-up metric otherwise.
        if (dpi != 0 && system.MetricForDpi(metric, dpi, value) && value > 0) {
            return value;
        }
        return system.Metric(metric);
    };
    return {side(SM_CXICON), side(SM_CXSMICON)};
}

}  // namespace platform::win32window
