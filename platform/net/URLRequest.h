#pragma once
// A request, the HTTP answer to it, and the outcome of one transfer.
//
// This stand-in keeps no cookies and no cache: every request goes to the network, and no cookie is stored
// or sent unless a caller sets the header itself.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/net/URL.h"
#include "platform/net/URLError.h"

namespace platform {

/// Header fields in the order they were set; names compare without regard to letter case.
class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    /// Replaces every field of that name by one with `value`.
    void set(std::string_view name, std::string_view value);
    /// Adds a field, keeping earlier ones of the same name.
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    /// The value; several fields of one name are joined by ", ".
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const;

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }

private:
    std::vector<Field> fields_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

struct URLRequest {
    explicit URLRequest(URL url) : url(std::move(url)) {}

    URL url;
    std::string httpMethod = "GET";
    HTTPHeaders headers;
    /// The body sent from memory. An upload task from a file ignores it.
    std::optional<Data> httpBody;
    /// Seconds without progress after which the transfer ends with timedOut; none: the session's limit.
    std::optional<double> timeoutInterval;
    /// Seconds the whole transfer may take from its start, however steadily the answer trickles in; none: the
    /// session's resource limit. The shorter of the two holds.
    std::optional<double> wholeTimeoutInterval;

    void setValue(std::string_view value, std::string_view field) { headers.set(field, value); }
    std::optional<std::string> value(std::string_view field) const { return headers.value(field); }
};

struct HTTPURLResponse {
    URL url;  // after any redirect
    int statusCode = 0;
    HTTPHeaders headers;

    std::optional<std::string> value(std::string_view field) const { return headers.value(field); }
};

/// What one transfer produced: the HTTP answer when one came, its body, and the error when it failed.
struct [[nodiscard]] URLResult {
    std::optional<HTTPURLResponse> response;
    Data data;
    std::optional<URLError> error;

    /// The HTTP status, 0 when no HTTP answer came.
    int statusCode() const { return response ? response->statusCode : 0; }
};

}  // namespace platform
