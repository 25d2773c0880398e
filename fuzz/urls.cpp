#include <fmt/format.h>

#include "fuzz/agent.h"
#include "fuzz/target.h"
#include "vorlu/detection/web_scraper.h"
#include "vorlu/platform/linux/url_transfer.h"
#include "vorlu/server/signed_request.h"
#include "vorlu/state/json.h"
#include "vorlu/state/paths.h"

namespace vorlu::fuzz {
namespace {

void checkServerUrl(Vorlu& vorlu, const std::string& url) {
  const auto parts = splitServerURL(vorlu, url);
  if (!parts) return;
  const std::size_t host = parts->base.find("://");
  expect(host != std::string::npos && host > 0 && host + 3 < parts->base.size(), "a base has scheme and host", url,
         parts->base);
  expect(parts->base.find('@') == std::string::npos, "no credentials in the base", url, parts->base);
  expect(parts->base.find_first_of("/?# \n\r", host + 3) == std::string::npos, "no path in the base", url, parts->base);
  expect(parts->path.empty() || parts->path.front() == '/', "a path begins at the root", url, parts->path);
  const auto again = splitServerURL(vorlu, parts->base + parts->path);
  expect(again && again->base == parts->base && again->path == parts->path, "what was split splits alike", url);
  const auto signedUrl = makeSignedURL(vorlu, parts->base, "secret", 60, parts->path);
  if (signedUrl) expect(signedUrl->starts_with(parts->base + parts->path), "a signature comes behind the path", url);
}

void checkShown(const std::string& url) {
  const std::string shown = shownUrl(url);
  expect(shown.find_first_of("?#") == std::string::npos, "no query is shown", url, shown);
  expectSame(shownUrl(shown), shown, "what is shown is shown alike");
  expectSame(shownUrl("https://user:password@host/" + url), shownUrl("https://host/" + url), "no password is shown");
}

/// Only pages of the web are loaded, and what is found there is part of the page.
void checkScraper(Vorlu& vorlu, const std::string& url, const std::string& pattern, const std::string& page) {
  FuzzedMac::shared().webView.page = page;
  const auto found = scrapeDownloadURL(vorlu, url, pattern);
  if (!found) return;
  expect(url.find("://") != std::string::npos && url.find_first_of(" \n<>\"") == std::string::npos, "a page of the web",
         url);
  expect(!isUtf8(page) || page.find("&amp;") != std::string::npos || page.find(*found) != std::string::npos,
         "what was found stands in the page", page, *found);
}

}  // namespace

/// A URL; behind zero bytes a pattern and the page that it is searched in.
FUZZ_TARGET(urls) {
  Input in(input);
  static Vorlu& vorlu = FuzzedMac::shared().fresh();
  FuzzedMac::shared().systemLog.take();
  FuzzedMac::shared().console.take();
  FuzzedMac::shared().files.remove(paths::errors);
  const std::string url = in.text();
  checkServerUrl(vorlu, url);
  checkShown(url);
  const std::string pattern = in.text();
  checkScraper(vorlu, url, pattern, in.rest());
}

}  // namespace vorlu::fuzz
