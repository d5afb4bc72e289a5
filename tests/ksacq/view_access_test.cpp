// The view's access guard: the token, the Host, the Origin, the method.
#include <gtest/gtest.h>

#include <set>

#include "tools/ksacq/view/access_guard.h"

namespace ksacq {
namespace {

// 64 hex digits stand for 32 bytes.
TEST(ViewAccess, TokensAreLongRandomHex) {
  // A set drops duplicates, so it reaches four entries only if the four tokens all differ.
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    const std::optional<std::string> token = NewAccessToken();
    // Ends the test when no token could be made, before the optional is read.
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 64u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
    seen.insert(*token);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(ViewAccess, SecretsAreEqualOnlyWhenWhollyEqual) {
  struct Case {
    const char* given;
    const char* expected;
    bool same;
  };
  // Covers a changed last letter, a text cut short, one with a letter more, and empty texts, which
  // equal only each other.
  const Case cases[] = {
      {"abc", "abc", true},   {"abd", "abc", false}, {"ab", "abc", false},
      {"abcd", "abc", false}, {"", "abc", false},    {"", "", true},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(SameSecret(each.given, each.expected), each.same) << each.given;
  }
  // A NUL inside the given text is a difference, not its end.
  EXPECT_FALSE(SameSecret(std::string("ab\0", 3), "abc"));
}

TEST(ViewAccess, RequestsAreCheckedForTokenHostOriginAndMethod) {
  // Two guards with the same token and port, so only the address they serve tells them apart.
  const AccessGuard loopback("t0ken", "127.0.0.1", 8765);
  const AccessGuard other("t0ken", "192.0.2.7", 8765);
  struct Case {
    // A reference: the guards are declared before the table and outlive it.
    const AccessGuard& guard;
    RequestFacts request;
    int status;
  };
  // The request fields are method, Host, Origin and token. Most refused rows change one thing in a
  // request that is otherwise accepted, so the status points to that check. The Host must carry
  // the port, and the Origin must match in its scheme too: https is refused where http passes.
  // DELETE with the token gets 405, but PUT without it gets 403.
  const Case cases[] = {
      {loopback, {"GET", "127.0.0.1:8765", std::nullopt, "t0ken"}, 200},
      {loopback, {"GET", "LOCALHOST:8765", std::nullopt, "t0ken"}, 200},
      {loopback, {"GET", "[::1]:8765", std::nullopt, "t0ken"}, 200},
      {loopback, {"GET", "127.0.0.1:8765", std::nullopt, std::nullopt}, 403},
      {loopback, {"GET", "127.0.0.1:8765", std::nullopt, "t0keN"}, 403},
      {loopback, {"GET", "127.0.0.1", std::nullopt, "t0ken"}, 403},
      {loopback, {"GET", "127.0.0.1:8766", std::nullopt, "t0ken"}, 403},
      {loopback, {"GET", "rebound.example:8765", std::nullopt, "t0ken"}, 403},
      {loopback, {"GET", "", std::nullopt, "t0ken"}, 403},
      {loopback, {"POST", "127.0.0.1:8765", "http://127.0.0.1:8765", "t0ken"}, 200},
      {loopback, {"POST", "127.0.0.1:8765", "http://localhost:8765", "t0ken"}, 200},
      {loopback, {"POST", "127.0.0.1:8765", std::nullopt, "t0ken"}, 200},  // not a browser
      {loopback, {"POST", "127.0.0.1:8765", "http://attacker.example", "t0ken"}, 403},
      {loopback, {"POST", "127.0.0.1:8765", "https://127.0.0.1:8765", "t0ken"}, 403},
      {loopback, {"POST", "127.0.0.1:8765", "null", "t0ken"}, 403},  // a sandboxed frame
      {loopback,
       {"POST", "127.0.0.1:8765", "http://127.0.0.1:8765.attacker.example", "t0ken"},
       403},
      {loopback, {"DELETE", "127.0.0.1:8765", std::nullopt, "t0ken"}, 405},
      {loopback, {"PUT", "127.0.0.1:8765", std::nullopt, std::nullopt}, 403},  // token first
      // Another address: only its own name is served.
      {other, {"GET", "192.0.2.7:8765", std::nullopt, "t0ken"}, 200},
      {other, {"GET", "127.0.0.1:8765", std::nullopt, "t0ken"}, 403},
  };
  for (const Case& each : cases) {
    // A "-" stands for an absent Origin or token.
    SCOPED_TRACE(each.request.method + " Host " + each.request.host + " Origin " +
                 each.request.origin.value_or("-") + " token " + each.request.token.value_or("-"));
    const AccessAnswer answer = each.guard.Check(each.request);
    // The three parts of the answer must agree: 200 is allowed and has no reason, while 403 and
    // 405 are refused and give one.
    EXPECT_EQ(answer.allowed, each.status == 200);
    EXPECT_EQ(answer.status, each.status);
    EXPECT_EQ(answer.reason.empty(), each.status == 200) << answer.reason;
  }
}

TEST(ViewAccess, LoopbackAddresses) {
  for (const char* address : {"127.0.0.1", "127.1.2.3", "::1", "localhost", "LocalHost"}) {
    EXPECT_TRUE(IsLoopbackAddress(address)) << address;
  }
  for (const char* address : {"0.0.0.0", "192.168.1.5", "::", "1270.0.0.1", "localhost.example"}) {
    EXPECT_FALSE(IsLoopbackAddress(address)) << address;
  }
}

}  // namespace
}  // namespace ksacq
