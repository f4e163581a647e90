#include "platform/system/MailHandler.h"

#include <gio/gio.h>

#include <memory>

namespace platform {

bool MailHandler::isAvailable() {
    std::unique_ptr<GAppInfo, decltype(&g_object_unref)> app(g_app_info_get_default_for_uri_scheme("mailto"),
                                                             g_object_unref);
    return app != nullptr;
}

bool MailHandler::open(const std::string& mailtoURL) {
    if (!isAvailable()) return false;
    GError* error = nullptr;
    gboolean launched = g_app_info_launch_default_for_uri(mailtoURL.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return launched == TRUE;
}

}  // namespace platform
