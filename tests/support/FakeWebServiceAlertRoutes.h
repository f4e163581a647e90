#pragma once
// The e-mail alert route of the loopback web service.
namespace testsupport {

class FakeWebService;

/// POST "api/alert": a known bearer token, "Content-Type" multipart/form-data with a boundary parameter,
/// "X-Vestagon-Alert" an upper-case UUID and a body that starts with "--" and that boundary; answers 200
/// with {} (other answers through the service's scripts). The body is kept with the request.
void addAlertRoutes(FakeWebService& service);

}  // namespace testsupport
