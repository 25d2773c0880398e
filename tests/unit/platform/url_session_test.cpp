#include "vorlu/platform/linux/linux_url_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/scripted_server.h"
#include "tests/support/temporary_folder.h"
#include "vorlu/platform/linux/linux_file_manager.h"
#include "vorlu/platform/linux/linux_host.h"
#include "vorlu/platform/linux/url_transfer.h"

namespace vorlu::test {
namespace {

using testing::AllOf;
using testing::AnyOf;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Key;
using testing::Not;
using testing::Pair;

UrlRequest requestOf(const std::string& url, const std::string& method = "GET",
                     const refserver::Headers& headers = {}) {
  UrlRequest request;
  request.url = url;
  request.method = method;
  request.headers = headers;
  request.timeout = std::chrono::seconds(20);
  return request;
}

class UrlSessionTest : public testing::Test {
 protected:
  std::vector<std::string> cacheNames() { return *files_.list("/cache"); }

  TemporaryFolder root_;
  RootFolder rootFolder_{root_.path()};
  LinuxHost host_{rootFolder_};
  LinuxFileManager files_{rootFolder_, host_};
  LinuxUrlSession urls_{rootFolder_};

  void SetUp() override { std::filesystem::create_directory(root_ / "/cache"); }
};

TEST_F(UrlSessionTest, TransportErrorsComeAlone) {
  const auto expectError = [&](const char* what, const refserver::Response& given, std::size_t requests = 2) {
    ScriptedServer server([&](const auto&) { return given; });
    UrlRequest request = requestOf(server.url("/path?signature=secret"));
    request.timeout = std::chrono::seconds(1);  // what stalls here never goes on
    const auto answer = urls_.send(request);
    EXPECT_FALSE(answer.data || answer.response) << what;
    EXPECT_THAT(answer.error.value_or("secret"), Not(HasSubstr("secret"))) << what;
    const auto file = urls_.download(request, "/cache");
    EXPECT_TRUE(file.error && !file.location && !file.response) << what;
    EXPECT_THAT(cacheNames(), IsEmpty()) << what;
    EXPECT_EQ(server.requests().size(), requests) << what;
  };
  expectError("truncated body", reply(200, "the whole of it", {}, {.dropAfter = 5}));
  expectError("stalled body", reply(200, "the whole of it", {}, {.stallAfter = 5}));
  expectError("no answer", reply(200, "", {}, {.noAnswer = true}));
  expectError("redirect to another scheme", reply(302, "", {{"Location", "file:///etc/passwd"}}));
  expectError("redirect loop", reply(302, "x", {{"Location", "/again"}}), 22);
}

TEST_F(UrlSessionTest, UnusableRequestsAreErrors) {
  for (const char* url : {"", "example", "127.0.0.1/x", "ftp://127.0.0.1/x", "http://", "http://127.0.0.1/a b",
                          "http://user:secret@127.0.0.1:1/x?secret#secret", "http://[::zz]/"}) {
    const auto answer = urls_.send(requestOf(url));
    ASSERT_TRUE(answer.error) << url;
    EXPECT_FALSE(answer.data || answer.response) << url;
    EXPECT_THAT(*answer.error, Not(HasSubstr("secret"))) << url;
  }
  ScriptedServer server([](const auto&) { return reply(200, ""); });
  EXPECT_TRUE(urls_.send(requestOf(server.url("/"), "GET", {{"Key", "a\r\nInjected: b"}})).error);
  EXPECT_TRUE(urls_.download(requestOf(server.url("/")), "/no-folder").error);
  EXPECT_THAT(server.requests(), IsEmpty());
  EXPECT_EQ(shownUrl("http://u:p@host:80/p@th?q#f"), "http://host:80/p@th");
}

TEST_F(UrlSessionTest, RequestsCarryWhatTheyWereGiven) {
  ScriptedServer server([](const auto&) { return reply(200, ""); });
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);  // the environment configures nothing
  UrlRequest request = requestOf(server.url("/r?x=1"), "POST", {{"Authorization", "Bearer t"}});
  request.body = std::string("{\"a\":\0}", 7);
  request.ignoreCache = true;
  ASSERT_FALSE(urls_.send(request).error);
  ::unsetenv("http_proxy");
  const refserver::Request seen = server.requests().at(0);
  EXPECT_EQ(seen.method + " " + seen.path + "?" + seen.query, "POST /r?x=1");
  EXPECT_THAT(seen.headers,
              AllOf(Contains(Pair("Authorization", "Bearer t")), Contains(Pair("Cache-Control", "no-cache")),
                    Contains(Pair("Pragma", "no-cache")), Not(Contains(Key("Expect"))), Not(Contains(Key("Cookie")))));
  EXPECT_EQ(seen.body, request.body);
}

TEST_F(UrlSessionTest, RedirectsKeepHeadersAtHome) {
  ScriptedServer foreign([](const auto&) { return reply(200, "foreign", {{"Set-Cookie", "a=b"}}); });
  std::string target;
  ScriptedServer home([&](const auto& request) {
    return request.path == "/start" ? reply(302, "go away", {{"Location", target}}) : reply(200, "home");
  });
  const UrlRequest request = requestOf(home.url("/start"), "GET", {{"Authorization", "Bearer t"}, {"X-Key", "k"}});
  target = "/here";
  EXPECT_EQ(urls_.send(request).data, "home");
  EXPECT_EQ(home.requests().at(1).header("Authorization"), "Bearer t");
  target = foreign.url("/there");
  const auto answer = urls_.send(request);
  EXPECT_EQ(answer.data, "foreign");
  EXPECT_EQ(answer.response->finalUrl, foreign.url("/there"));
  EXPECT_THAT(foreign.requests().at(0).headers, Not(AnyOf(Contains(Key("Authorization")), Contains(Key("X-Key")))));
}

TEST_F(UrlSessionTest, DownloadsAreHashedOnTheWay) {
  std::string body(5'000'000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * i >> 7);
  ScriptedServer server([&](const auto& request) {
    if (request.path == "/moved") return reply(302, "redirect page", {{"Location", "/file"}});
    return request.path == "/none" ? reply(404, "sorry") : reply(200, body);
  });
  const auto file = urls_.download(requestOf(server.url("/moved")), "/cache");
  ASSERT_TRUE(file.location) << file.error.value_or("");
  EXPECT_EQ(file.response->status, 200);
  EXPECT_EQ(readFile(root_ / *file.location), body) << "nothing of the redirect's page is in it";
  EXPECT_EQ(file.sha256, *files_.sha256(*file.location));
  EXPECT_EQ(file.file, *files_.info(*file.location));
  EXPECT_EQ(file.file.mode, 0644u);

  const auto page = urls_.download(requestOf(server.url("/none")), "/cache");
  EXPECT_EQ(page.response->status, 404);
  EXPECT_EQ(readFile(root_ / page.location.value()), "sorry");
  EXPECT_EQ(cacheNames().size(), 2u);
  EXPECT_EQ(urls_.send(requestOf(server.url("/file"))).data, body);
}

TEST_F(UrlSessionTest, BodiesInMemoryHaveACap) {
  ScriptedServer server([](const auto&) { return reply(200, std::string(LinuxUrlSession::bodyCap + 1, 'x')); });
  EXPECT_THAT(urls_.send(requestOf(server.url("/"))).error.value_or(""), HasSubstr("64 MiB"));
}

}  // namespace
}  // namespace vorlu::test
