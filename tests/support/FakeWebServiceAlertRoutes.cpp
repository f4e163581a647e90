#include "tests/support/FakeWebServiceAlertRoutes.h"

#include "platform/foundation/UUID.h"
#include "tests/support/FakeWebService.h"

namespace testsupport {

namespace {

std::optional<std::string> boundaryOf(const std::string& contentType) {
    const std::string key = "boundary=";
    auto at = contentType.find(key);
    if (at == std::string::npos) return std::nullopt;
    std::string value = contentType.substr(at + key.size());
    if (auto end = value.find(';'); end != std::string::npos) value.resize(end);
    if (value.empty()) return std::nullopt;
    return value;
}

bool upperCaseUUID(const std::string& text) {
    auto id = platform::UUID::parse(text);
    return id && id->uuidString() == text;
}

}  // namespace

void addAlertRoutes(FakeWebService& service) {
    service.addRoute({"POST", "/api/alert", true, {"multipart/form-data"}, [](const FakeWebService::Request& request) {
                          auto boundary = boundaryOf(request.header("Content-Type").value_or(""));
                          auto alert = request.header("X-Vestagon-Alert");
                          if (!boundary || !alert || !upperCaseUUID(*alert) ||
                              request.body.rfind("--" + *boundary + "\r\n", 0) != 0)
                              return FakeWebService::Reply::error(400, "bad-request");
                          return FakeWebService::Reply::json(200, "{}");
                      }});
}

}  // namespace testsupport
