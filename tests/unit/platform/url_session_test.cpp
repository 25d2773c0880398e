#include "vorlu/platform/linux/linux_url_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/raw_server.h"
#include "tests/support/temporary_folder.h"
#include "vorlu/platform/linux/linux_file_manager.h"
#include "vorlu/platform/linux/linux_host.h"
#include "vorlu/platform/linux/url_transfer.h"

namespace vorlu::test {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

UrlRequest requestOf(const std::string& url, const std::string& method = "GET",
                     std::vector<std::pair<std::string, std::string>> headers = {}) {
  UrlRequest request;
  request.url = url;
  request.method = method;
  request.headers = std::move(headers);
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

TEST_F(UrlSessionTest, AnswersWithAResponseAreNoErrors) {
  struct Case {
    const char* what;
    const char* method;
    RawServer::Reply reply;
    int status;
    std::string data;
  };
  for (const Case& c :
       std::vector<Case>{{"plain", "GET", reply(200, "body"), 200, "body"},
                         {"empty body is data", "GET", reply(200, ""), 200, ""},
                         {"error page", "GET", reply(404, "<html>"), 404, "<html>"},
                         {"without length, until the end", "GET", {"HTTP/1.1 200 OK\r\n\r\nopen end"}, 200, "open end"},
                         {"HEAD has no body", "HEAD", {"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n"}, 200, ""},
                         {"300 with a place isn't followed", "GET", reply(300, "x", "Location: /y\r\n"), 300, "x"},
                         {"302 without a place", "GET", reply(302, "x"), 302, "x"}}) {
    RawServer server([&](const std::string&) { return c.reply; });
    const UrlRequest request = requestOf(server.url("/a?b=c"), c.method);
    const auto answer = urls_.send(request);
    EXPECT_FALSE(answer.error) << c.what << *answer.error;
    EXPECT_EQ(answer.data, c.data) << c.what;
    ASSERT_TRUE(answer.response) << c.what;
    EXPECT_EQ(answer.response->status, c.status) << c.what;
    EXPECT_EQ(answer.response->finalUrl, request.url) << c.what;
  }
}

TEST_F(UrlSessionTest, TransportErrorsComeAlone) {
  struct Case {
    const char* what;
    RawServer::Reply reply;
    std::size_t requests = 2;  ///< by sending and by downloading
  };
  for (const Case& c :
       std::vector<Case>{{"truncated body", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"}},
                         {"no answer", {""}},
                         {"not HTTP", {"hello\n"}},
                         {"redirect to another scheme", reply(302, "", "Location: file:///etc/passwd\r\n")},
                         {"redirect loop", reply(302, "x", "Location: /again\r\n"), 22}}) {
    RawServer server([&](const std::string&) { return c.reply; });
    const UrlRequest request = requestOf(server.url("/path?signature=secret"));
    const auto answer = urls_.send(request);
    EXPECT_FALSE(answer.data || answer.response) << c.what;
    ASSERT_TRUE(answer.error) << c.what;
    EXPECT_THAT(*answer.error, Not(HasSubstr("secret")));
    const auto file = urls_.download(request, "/cache");
    EXPECT_TRUE(file.error && !file.location && !file.response) << c.what;
    EXPECT_THAT(cacheNames(), IsEmpty()) << c.what;
    EXPECT_EQ(server.requests().size(), c.requests) << c.what;
  }
}

TEST_F(UrlSessionTest, AStallEndsTheWait) {
  RawServer::Reply stalled{"", true};
  RawServer server([&](const std::string&) { return stalled; });
  UrlRequest request = requestOf(server.url("/slow"));
  request.timeout = std::chrono::seconds(1);
  const auto answer = urls_.send(request);
  EXPECT_FALSE(answer.data || answer.response);
  EXPECT_EQ(answer.error, "Timeout was reached (" + request.url + ")");
  stalled.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this";
  EXPECT_TRUE(urls_.download(request, "/cache").error);
  EXPECT_THAT(cacheNames(), IsEmpty());
}

TEST_F(UrlSessionTest, UnusableRequestsAreErrors) {
  for (const char* url : {"", "example", "127.0.0.1/x", "ftp://127.0.0.1/x", "http://", "http://127.0.0.1/a b",
                          "http://user:secret@127.0.0.1:1/x?secret#secret", "http://[::zz]/"}) {
    const auto answer = urls_.send(requestOf(url));
    ASSERT_TRUE(answer.error) << url;
    EXPECT_FALSE(answer.data || answer.response) << url;
    EXPECT_THAT(*answer.error, Not(HasSubstr("secret"))) << url;
  }
  RawServer server([](const std::string&) { return reply(200, ""); });
  EXPECT_TRUE(urls_.send(requestOf(server.url("/"), "GET", {{"Key", "a\r\nInjected: b"}})).error);
  EXPECT_TRUE(urls_.download(requestOf(server.url("/")), "/no-folder").error);
  EXPECT_THAT(server.requests(), IsEmpty());
  EXPECT_EQ(shownUrl("http://u:p@host:80/p@th?q#f"), "http://host:80/p@th");
}

TEST_F(UrlSessionTest, RequestsCarryWhatTheyWereGiven) {
  RawServer server([](const std::string&) { return reply(200, ""); });
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);  // the environment configures nothing
  UrlRequest request = requestOf(server.url("/r?x=1"), "POST", {{"Authorization", "Bearer t"}, {"Empty", ""}});
  request.body = std::string("{\"a\":\0}", 7);
  request.ignoreCache = true;
  ASSERT_FALSE(urls_.send(request).error);
  ::unsetenv("http_proxy");
  const std::string seen = server.requests().at(0);
  EXPECT_THAT(seen, AllOf(StartsWith("POST /r?x=1 HTTP/1.1\r\n"), HasSubstr("\r\nAuthorization: Bearer t\r\n"),
                          HasSubstr("\r\nEmpty:\r\n"), HasSubstr("\r\nCache-Control: no-cache\r\n"),
                          HasSubstr("\r\nPragma: no-cache\r\n"), HasSubstr("\r\nContent-Length: 7\r\n"),
                          Not(HasSubstr("Expect:")), Not(HasSubstr("Cookie:"))));
  EXPECT_TRUE(seen.ends_with(request.body));
}

TEST_F(UrlSessionTest, RedirectsKeepHeadersAtHome) {
  RawServer foreign([](const std::string&) { return reply(200, "foreign", "Set-Cookie: a=b\r\n"); });
  std::string target;
  RawServer home([&](const std::string& request) {
    if (request.find("/start") != std::string::npos) return reply(302, "go away", "Location: " + target + "\r\n");
    return reply(200, "home");
  });
  const UrlRequest request = requestOf(home.url("/start"), "GET", {{"Authorization", "Bearer t"}, {"X-Key", "k"}});
  target = "/here";
  EXPECT_EQ(urls_.send(request).data, "home");
  EXPECT_THAT(home.requests().at(1), HasSubstr("Authorization: Bearer t"));
  target = foreign.url("/there");
  const auto answer = urls_.send(request);
  EXPECT_EQ(answer.data, "foreign");
  EXPECT_EQ(answer.response->finalUrl, foreign.url("/there"));
  EXPECT_THAT(foreign.requests().at(0), AllOf(Not(HasSubstr("Bearer")), Not(HasSubstr("X-Key"))));
}

TEST_F(UrlSessionTest, RedirectsChangeTheMethodAsBrowsersDo) {
  struct Case {
    int status;
    const char* method;
    const char* then;
  };
  for (const Case& c : {Case{301, "POST", "GET"},
                        {302, "POST", "GET"},
                        {303, "POST", "GET"},
                        {307, "POST", "POST"},
                        {308, "POST", "POST"},
                        {302, "HEAD", "HEAD"},
                        {303, "HEAD", "HEAD"},
                        {303, "PUT", "GET"}}) {
    RawServer server([&](const std::string& request) {
      const bool start = request.find(" /start ") != std::string::npos;
      return start ? reply(c.status, "", "Location: next\r\n") : RawServer::Reply{"HTTP/1.1 204 No\r\n\r\n"};
    });
    UrlRequest request = requestOf(server.url("/start"), c.method);
    if (request.method != "HEAD") request.body = "payload";
    EXPECT_EQ(urls_.send(request).response->status, 204) << c.status << c.method;
    const std::string second = server.requests().at(1);
    EXPECT_THAT(second, StartsWith(std::string(c.then) + " /next ")) << c.status << c.method;
    EXPECT_EQ(second.ends_with("payload"), std::string_view(c.then) == "POST") << c.status << c.method;
  }
}

TEST_F(UrlSessionTest, DownloadsAreHashedOnTheWay) {
  std::string body(5'000'000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * i >> 7);
  RawServer server([&](const std::string& request) {
    if (request.find("/moved") != std::string::npos) return reply(302, "redirect page", "Location: /file\r\n");
    if (request.find("/none") != std::string::npos) return reply(404, "sorry");
    return reply(200, body);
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
  const std::string announced = std::to_string(LinuxUrlSession::bodyCap + 1);
  RawServer server([&](const std::string&) {
    return RawServer::Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + announced + "\r\n\r\n" +
                            std::string(LinuxUrlSession::bodyCap + 1, 'x')};
  });
  const auto answer = urls_.send(requestOf(server.url("/")));
  EXPECT_FALSE(answer.data);
  EXPECT_THAT(answer.error.value_or(""), HasSubstr("64 MiB"));
}

}  // namespace
}  // namespace vorlu::test
