#include "shell/WindowSystemTitleBars.h"

#include <QGuiApplication>
#include <cstring>
#include <dlfcn.h>
#include <type_traits>
#include <wayland-client-core.h>

namespace {
constexpr char DecorationManager[] = "zxdg_decoration_manager_v1";
constexpr uint32_t GetRegistryRequest = 1; // wl_display.get_registry

// The registry's events as libwayland calls them: a global offered, a global gone.
struct RegistryListener {
    void (*global)(void* data, wl_proxy* registry, uint32_t name, const char* interface,
                   uint32_t version);
    void (*globalRemove)(void* data, wl_proxy* registry, uint32_t name);
};

// The few functions of libwayland-client asked for here, from the copy Qt's Wayland plugin has
// loaded: the program links no Wayland library, so an X11 start loads none.
struct WaylandClient {
    decltype(&wl_display_connect) connect = nullptr;
    decltype(&wl_display_disconnect) disconnect = nullptr;
    decltype(&wl_display_roundtrip) roundtrip = nullptr;
    decltype(&wl_proxy_marshal_constructor) marshalConstructor = nullptr;
    decltype(&wl_proxy_add_listener) addListener = nullptr;
    decltype(&wl_proxy_destroy) destroy = nullptr;
    const wl_interface* registryInterface = nullptr;

    bool load() {
        void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return false;
        const auto find = [library](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        const bool found =
            find(connect, "wl_display_connect") && find(disconnect, "wl_display_disconnect") &&
            find(roundtrip, "wl_display_roundtrip") &&
            find(marshalConstructor, "wl_proxy_marshal_constructor") &&
            find(addListener, "wl_proxy_add_listener") && find(destroy, "wl_proxy_destroy") &&
            find(registryInterface, "wl_registry_interface");
        dlclose(library); // the plugin keeps it loaded
        return found;
    }
};

void noteGlobal(void* data, wl_proxy*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, DecorationManager) == 0)
        *static_cast<bool*>(data) = true;
}

void ignoreRemovedGlobal(void*, wl_proxy*, uint32_t) {}

// Whether the compositor WAYLAND_DISPLAY names offers the decoration protocol. What cannot be
// asked counts as offered: the window then keeps what Qt gives it.
bool compositorOffersDecorations() {
    WaylandClient wayland;
    if (!wayland.load())
        return true;
    wl_display* display = wayland.connect(nullptr);
    if (!display)
        return true;
    bool offered = false;
    static RegistryListener listener{noteGlobal, ignoreRemovedGlobal};
    auto* registry =
        wayland.marshalConstructor(reinterpret_cast<wl_proxy*>(display), GetRegistryRequest,
                                   wayland.registryInterface, nullptr);
    bool answered = false;
    if (registry) {
        wayland.addListener(registry, reinterpret_cast<void (**)(void)>(&listener), &offered);
        answered = wayland.roundtrip(display) >= 0;
        wayland.destroy(registry);
    }
    wayland.disconnect(display);
    return offered || !answered;
}
} // namespace

bool windowSystemDrawsTitleBars() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    return compositorOffersDecorations();
}
