#include "tests/support/FakeWebServiceWatchRoutes.h"

#include "tests/support/FakeWebService.h"

namespace testsupport {

void addWatchRoutes(FakeWebService& service) {
    for (const char* route : {"beat", "pending", "extend", "cancel", "release"})
        service.addRoute({"POST",
                          std::string("/api/watch/") + route,
                          true,
                          {"application/json"},
                          [](const FakeWebService::Request&) { return FakeWebService::Reply::json(200, "{}"); }});
    service.addRoute({"POST",
                      "/api/watch/pending-photo",
                      true,
                      {"application/octet-stream"},
                      [](const FakeWebService::Request& request) {
                          if (request.query.rfind("eventId=", 0) != 0 || request.body.empty())
                              return FakeWebService::Reply::error(400, "bad-request");
                          return FakeWebService::Reply::json(200, "{}");
                      }});
}

}  // namespace testsupport
