// Who may use the page: a request carries the token the view printed, names the address served
// in its Host (a page of another site that got the name resolved to this machine, "DNS
// rebinding", names its own), and a request that changes something comes from the page itself
// (its Origin, when the browser sends one, is this address) by POST.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ksacq {

// A token of 32 random bytes from the system's secure source, as 64 hexadecimal digits;
// nothing when the source failed.
std::optional<std::string> NewAccessToken();

// Equal texts, in a time that does not depend on where they differ.
bool SameSecret(const std::string& given, const std::string& expected);

struct RequestFacts {
  std::string method;  // "GET", "POST", ...
  std::string host;    // the Host header
  std::optional<std::string> origin;
  std::optional<std::string> token;  // from the query's token=, else the X-View-Token header
};

struct AccessAnswer {
  bool allowed = false;
  int status = 403;
  std::string reason;
};

class AccessGuard {
 public:
  // `bound` is the address listened on, `port` the port served; the names a browser may give
  // in Host are "bound:port", and for a loopback address also "127.0.0.1", "localhost" and
  // "[::1]" with the port.
  AccessGuard(std::string token, const std::string& bound, int port);

  AccessAnswer Check(const RequestFacts& request) const;
  const std::string& token() const { return token_; }
  // The Host names accepted, as listed.
  const std::vector<std::string>& hosts() const { return hosts_; }

 private:
  std::string token_;
  std::vector<std::string> hosts_;
};

// Whether an address is one of this machine's loopback addresses (127.0.0.0/8, ::1, localhost).
bool IsLoopbackAddress(const std::string& address);

}  // namespace ksacq
