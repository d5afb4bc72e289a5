/*
 * Decides whether a request to the view's page is answered. The constructor works out once which
 * Host names count as this server, and Check holds every request against the token, then those
 * names, then the method and Origin, stopping at the first refusal. Nothing changes after
 * construction, so Check keeps no state between requests.
 */
#include "tools/ksacq/view/access_guard.h"

#include <algorithm>
#include <cctype>

#include "platform/secure_random.h"

namespace ksacq {
namespace {

std::string Lowercase(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An IPv6 address in a URL or a Host header stands in brackets.
std::string HostPart(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

std::optional<std::string> NewAccessToken() {
  unsigned char bytes[32];
  if (!platform::SecureRandomBytes(bytes, sizeof bytes)) return std::nullopt;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    // High half first, so the byte 0xA7 gives "a7" and 32 bytes give 64 digits.
    token += kDigits[byte >> 4];
    token += kDigits[byte & 15];
  }
  return token;
}

bool SameSecret(const std::string& given, const std::string& expected) {
  // Every byte of the expected text is compared, whatever the given one's length.
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < expected.size(); ++i) {
    // A shorter text is padded with zeros to keep the loop going. The length difference already
    // set a bit that OR never clears, so the padding cannot make the texts equal.
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= static_cast<unsigned char>(other ^ static_cast<unsigned char>(expected[i]));
  }
  return difference == 0;
}

bool IsLoopbackAddress(const std::string& address) {
  const std::string lower = Lowercase(address);
  return lower.rfind("127.", 0) == 0 || lower == "::1" || lower == "[::1]" || lower == "localhost";
}

AccessGuard::AccessGuard(std::string token, const std::string& bound, int port)
    : token_(std::move(token)) {
  const std::string suffix = ":" + std::to_string(port);
  hosts_.push_back(Lowercase(HostPart(bound)) + suffix);
  if (IsLoopbackAddress(bound) || bound == "0.0.0.0" || bound == "::") {
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
      const std::string host = name + suffix;
      if (std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) hosts_.push_back(host);
    }
  }
}

AccessAnswer AccessGuard::Check(const RequestFacts& request) const {
  if (!request.token || !SameSecret(*request.token, token_)) {
    return {false, 403,
            "the access token is missing or wrong: open the URL that `ksacq view` printed"};
  }
  const std::string host = Lowercase(request.host);
  // The whole text must match, port included.
  if (std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) {
    return {false, 403, "the Host \"" + request.host + "\" is not the address served"};
  }
  const bool changes = request.method != "GET" && request.method != "HEAD";
  if (changes && request.method != "POST") {
    return {false, 405, "changes are made by POST only"};
  }
  // A missing Origin passes, as not every client sends one; the token has been checked by then.
  // One that is sent must be plain http with a listed host, so "null" is refused.
  if (changes && request.origin) {
    const std::string origin = Lowercase(*request.origin);
    const bool own = std::any_of(hosts_.begin(), hosts_.end(), [&](const std::string& each) {
      return origin == "http://" + each;
    });
    if (!own) return {false, 403, "the Origin \"" + *request.origin + "\" is another site"};
  }
  return {true, 200, ""};
}

}  // namespace ksacq
