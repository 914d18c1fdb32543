// What a page may load and what it tells the servers it loads from.
#include "kit/foundation/RunLoop.h"
#include "kit/net/LoadPolicy.h"
#include "kit/net/URLConnection.h"
#include "kit_net/LoopbackServer.h"
#include "support/Cases.h"

#include <gtest/gtest.h>
#include <mutex>

namespace {

kit::URL url(const std::string& string) { return *kit::URL::withString(string); }

// Runs a load to its end, whichever way it ends.
bool loadToEnd(const kit::URLRequest& request)
{
    struct Done : kit::URLConnectionDelegate {
        bool ended = false;
        void connectionDidFinishLoading(kit::URLConnection&) override { ended = true; }
        void connectionDidFailWithError(kit::URLConnection&, const kit::Error&) override { ended = true; }
    } done;
    auto connection = kit::URLConnection::start(request, &done);
    return kit::RunLoop::runUntil([&] { return done.ended; }, std::chrono::seconds(10));
}

} // namespace

TEST(LoadPolicy, TheReferrerIsWhatAStrictOriginWhenCrossOriginPolicySends)
{
    const struct {
        const char* page;
        const char* target;
        std::optional<std::string> referrer;
        const char* why;
    } cases[] = {
        { "http://a.test/dir/page.html?q=1#part", "http://a.test/doc.rtf", "http://a.test/dir/page.html?q=1",
            "same origin: the page without its fragment" },
        { "http://user:secret@a.test/page.html", "http://a.test/doc.rtf", "http://a.test/page.html",
            "never the user info" },
        { "http://a.test/page.html?q=1", "http://b.test/doc.rtf", "http://a.test/", "another host: the origin only" },
        { "http://a.test/page.html", "http://a.test:8080/doc.rtf", "http://a.test/", "another port is another origin" },
        { "http://a.test:80/page.html", "http://a.test/doc.rtf", "http://a.test/page.html",
            "the scheme's own port is no port" },
        { "http://a.test:8080/p?x", "http://b.test/doc.rtf", "http://a.test:8080/",
            "a port of its own stays in the origin" },
        { "https://a.test/page.html?q=1", "https://a.test/doc.rtf", "https://a.test/page.html?q=1",
            "secure, same origin" },
        { "https://a.test/page.html", "https://b.test/doc.rtf", "https://a.test/", "secure, another origin" },
        { "https://a.test/page.html", "http://a.test/doc.rtf", std::nullopt, "from https to http: nothing" },
        { "http://a.test/page.html", "https://a.test/doc.rtf", "http://a.test/", "http to https is another origin" },
        { "http://[::1]:81/page.html", "http://b.test/doc.rtf", "http://[::1]:81/", "an IPv6 host keeps its brackets" },
        { "file:///home/user/page.html", "http://a.test/doc.rtf", std::nullopt,
            "a local page tells no server about itself" },
        { "http://a.test", "http://a.test/doc.rtf", "http://a.test/", "an empty path is the root" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(kit::referrerFor(url(c.page), url(c.target)), c.referrer);
    }
}

TEST(LoadPolicy, EveryHopOfALoadGetsItsOwnReferrer)
{
    std::mutex mutex;
    std::vector<std::string> seen; // "path referer", "-" when none was sent
    nettest::LoopbackServer server([&](httplib::Server& s) {
        s.Get(R"(/.*)", [&](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(mutex);
            seen.push_back(q.path + " " + (q.has_header("Referer") ? q.get_header_value("Referer") : "-"));
            if (q.path == "/elsewhere")
                r.set_redirect("http://localhost:" + std::to_string(q.local_port) + "/doc.rtf");
            else
                r.set_content("doc", "application/rtf");
        });
    });
    ASSERT_TRUE(server.isValid());
    std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    const struct {
        std::string page, target;
        std::vector<std::string> seen;
        const char* why;
    } cases[] = {
        { "http://me:pw@127.0.0.1:" + std::to_string(server.port()) + "/page.html?id=7#top", origin + "/doc.rtf",
            { "/doc.rtf " + origin + "/page.html?id=7" }, "same origin: path and query, no user info or fragment" },
        { origin + "/page.html?id=7", origin + "/elsewhere",
            { "/elsewhere " + origin + "/page.html?id=7", "/doc.rtf " + origin + "/" },
            "a redirect to another origin sends the origin only" },
        { "https://127.0.0.1/page.html", origin + "/doc.rtf", { "/doc.rtf -" }, "from an https page to http: nothing" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        kit::URLRequest request(url(c.target));
        request.setMainDocumentURL(url(c.page));
        ASSERT_TRUE(loadToEnd(request));
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen, c.seen);
    }
}

// A request's cookies belong to its first URL's host: a hop to another host goes without them.
TEST(LoadPolicy, CookiesStayWithTheHostTheyWereGivenFor)
{
    std::mutex mutex;
    std::vector<std::string> seen; // "path cookie", "-" when none was sent
    nettest::LoopbackServer server([&](httplib::Server& s) {
        s.Get(R"(/.*)", [&](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(mutex);
            seen.push_back(q.path + " " + (q.has_header("Cookie") ? q.get_header_value("Cookie") : "-"));
            std::string port = std::to_string(q.local_port);
            if (q.path == "/same")
                r.set_redirect("http://127.0.0.1:" + port + "/doc.rtf");
            else if (q.path == "/other")
                r.set_redirect("http://localhost:" + port + "/doc.rtf");
            else if (q.path == "/back")
                r.set_redirect("http://localhost:" + port + "/home");
            else if (q.path == "/home")
                r.set_redirect("http://127.0.0.1:" + port + "/doc.rtf");
            else
                r.set_content("doc", "application/rtf");
        });
    });
    ASSERT_TRUE(server.isValid());
    std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    const testsupport::Case<std::string, std::vector<std::string>> cases[] = {
        { "/same", { "/same s=1", "/doc.rtf s=1" }, "a redirect on the same host keeps them" },
        { "/other", { "/other s=1", "/doc.rtf -" }, "another host gets none" },
        { "/back", { "/back s=1", "/home -", "/doc.rtf s=1" }, "back on the first host, they go again" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        kit::URLRequest request(url(origin + c.input));
        request.setValueForHTTPHeaderField("s=1", "Cookie");
        ASSERT_TRUE(loadToEnd(request));
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen, c.expected);
    }
}
