#pragma once
// The check-in routes of the loopback web service.
namespace testsupport {

class FakeWebService;

/// POST "api/watch/" + beat, pending, extend, cancel, release (JSON) and pending-photo (octet-stream, with
/// the query "eventId"): each needs a known bearer token and answers 200 with {}.
void addWatchRoutes(FakeWebService& service);

}  // namespace testsupport
