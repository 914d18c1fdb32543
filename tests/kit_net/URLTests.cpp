#include "kit/net/URL.h"
#include "support/Cases.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using kit::URL;

namespace {

std::string resolved(const char* reference, const URL& base)
{
    auto url = URL::withString(reference, base);
    return url ? url->absoluteString() : "(no URL)";
}

struct Resolution {
    const char* reference;
    const char* expected;
    const char* why = "";
};

void expectResolutions(const char* base, std::initializer_list<Resolution> cases)
{
    auto baseURL = URL::withString(base);
    ASSERT_TRUE(baseURL);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(resolved(c.reference, *baseURL), c.expected) << "reference \"" << c.reference << '"';
    }
}

} // namespace

// RFC 3986, section 5.4.1, against its base "http://a/b/c/d;p?q".
TEST(URL, ResolvesTheNormalExamplesOfTheStandard)
{
    expectResolutions("http://a/b/c/d;p?q", {
        { "g:h", "g:h" },
        { "g", "http://a/b/c/g" },
        { "./g", "http://a/b/c/g" },
        { "g/", "http://a/b/c/g/" },
        { "/g", "http://a/g" },
        { "//g", "http://g" },
        { "?y", "http://a/b/c/d;p?y" },
        { "g?y", "http://a/b/c/g?y" },
        { "#s", "http://a/b/c/d;p?q#s" },
        { "g#s", "http://a/b/c/g#s" },
        { "g?y#s", "http://a/b/c/g?y#s" },
        { ";x", "http://a/b/c/;x" },
        { "g;x", "http://a/b/c/g;x" },
        { "g;x?y#s", "http://a/b/c/g;x?y#s" },
        { "", "http://a/b/c/d;p?q" },
        { ".", "http://a/b/c/" },
        { "./", "http://a/b/c/" },
        { "..", "http://a/b/" },
        { "../", "http://a/b/" },
        { "../g", "http://a/b/g" },
        { "../..", "http://a/" },
        { "../../", "http://a/" },
        { "../../g", "http://a/g" },
    });
}

// RFC 3986, section 5.4.2; "http:g" is resolved as a strict parser does.
TEST(URL, ResolvesTheAbnormalExamplesOfTheStandard)
{
    expectResolutions("http://a/b/c/d;p?q", {
        { "../../../g", "http://a/g" },
        { "../../../../g", "http://a/g" },
        { "/./g", "http://a/g" },
        { "/../g", "http://a/g" },
        { "g.", "http://a/b/c/g." },
        { ".g", "http://a/b/c/.g" },
        { "g..", "http://a/b/c/g.." },
        { "..g", "http://a/b/c/..g" },
        { "./../g", "http://a/b/g" },
        { "./g/.", "http://a/b/c/g/" },
        { "g/./h", "http://a/b/c/g/h" },
        { "g/../h", "http://a/b/c/h" },
        { "g;x=1/./y", "http://a/b/c/g;x=1/y" },
        { "g;x=1/../y", "http://a/b/c/y" },
        { "g?y/./x", "http://a/b/c/g?y/./x" },
        { "g?y/../x", "http://a/b/c/g?y/../x" },
        { "g#s/./x", "http://a/b/c/g#s/./x" },
        { "g#s/../x", "http://a/b/c/g#s/../x" },
        { "http:g", "http:g" },
    });
}

TEST(URL, EncodesAttributeValuesAsABrowserDoes)
{
    expectResolutions("http://example.com/docs/page.html", {
        { "my report.doc", "http://example.com/docs/my%20report.doc", "a space in a file name" },
        { "Bericht über Lösung.doc", "http://example.com/docs/Bericht%20%C3%BCber%20L%C3%B6sung.doc",
            "non-ASCII as UTF-8 bytes" },
        { "文档.docx", "http://example.com/docs/%E6%96%87%E6%A1%A3.docx", "CJK name" },
        { "a%20b.doc", "http://example.com/docs/a%20b.doc", "existing escapes are kept, not doubled" },
        { "a%2fb.doc", "http://example.com/docs/a%2fb.doc", "lowercase escapes are kept as they are" },
        { "100%.doc", "http://example.com/docs/100%25.doc", "a lone % is encoded" },
        { "50%zz.doc", "http://example.com/docs/50%25zz.doc", "% before non-hex digits is encoded" },
        { "<a>|{b}^`\".doc", "http://example.com/docs/%3Ca%3E%7C%7Bb%7D%5E%60%22.doc", "characters URIs never hold" },
        { "[x].doc", "http://example.com/docs/%5Bx%5D.doc", "brackets belong to hosts only" },
        { "x.doc?q=a b&c=ü#frag ment", "http://example.com/docs/x.doc?q=a%20b&c=%C3%BC#frag%20ment",
            "query and fragment are encoded too" },
        { "x.doc#a#b", "http://example.com/docs/x.doc#a%23b", "a second # is part of the fragment" },
        { "x.doc?a?b/c", "http://example.com/docs/x.doc?a?b/c", "? and / may stand in a query" },
        { "  \n files/x.doc\t ", "http://example.com/docs/files/x.doc", "markup white space around the value" },
        { "fi\nles/x.\rdoc", "http://example.com/docs/files/x.doc", "line breaks inside the value are dropped" },
        { "dir\\sub\\x.doc", "http://example.com/docs/dir/sub/x.doc", "backslashes separate segments in http" },
        { "x.doc?a\\b", "http://example.com/docs/x.doc?a%5Cb", "but not in the query" },
        { "../a b/../c.doc", "http://example.com/c.doc", "dot segments are removed after encoding" },
        { "HTTP://Example.COM/A.doc", "http://example.com/A.doc", "scheme and host are case-insensitive" },
        { "http://exämple.com/a", "http://xn--exmple-cua.com/a", "an international host name" },
        { "http://user:p@ss@host/x", "http://user:p%40ss@host/x", "the last @ ends the user information" },
        { "http://host:/x", "http://host/x", "an empty port is the default port" },
        { "//other.example/x y", "http://other.example/x%20y", "a network-path reference keeps the base scheme" },
        { "file:///tmp/a b.doc", "file:///tmp/a%20b.doc", "an absolute file URL stands alone" },
    });
}

TEST(URL, RefusesAuthoritiesNoServerCanHave)
{
    const testsupport::Case<const char*, bool> cases[] = {
        { "http://host:65535/", true, "highest port" },
        { "http://host:65536/", false, "one past the highest port" },
        { "http://host:0/", true, "port zero parses (the connection fails later)" },
        { "http://host:8o/", false, "a letter in the port" },
        { "http://host:000080/", false, "more digits than any port has" },
        { "http://[::1]:8080/x", true, "IPv6 literal with a port" },
        { "http://[::1/x", false, "unclosed IPv6 literal" },
        { "http://[::1]x/", false, "garbage after the literal" },
        { "http://[g::1]/", false, "not a hex digit" },
        { "http://ho st/", false, "a space in a host name" },
        { "http://ho%20st/", true, "an escape is allowed in a registered name" },
        { "http://h<o>st/", false, "angle brackets in a host name" },
        { "http://b\xC3\xBC" "cher.example/", true, "an international name in UTF-8" },
        { "He://\xE6\xE6\xE6\xE6\xE6\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xE6\xE6\xE6\xE6\xE6\xE6\xE6\xE6/cl",
            false, "bytes that are not UTF-8 are no host name (and are not read past their end)" },
    };
    testsupport::expectEach(cases, [&](const auto& input) { return URL::withString(input).has_value(); });
    auto literal = URL::withString("http://[::1]:8080/x");
    ASSERT_TRUE(literal);
    EXPECT_EQ(literal->host(), "::1");
    EXPECT_EQ(literal->port(), 8080);
    EXPECT_EQ(literal->absoluteString(), "http://[::1]:8080/x");
    auto international = URL::withString("http://b\xC3\xBC" "cher.example/");
    ASSERT_TRUE(international);
    EXPECT_EQ(international->host(), "xn--bcher-kva.example");
}

TEST(URL, KeepsARelativeReferenceWithoutBase)
{
    auto relative = URL::withString("my report.doc");
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->isAbsolute());
    EXPECT_EQ(relative->scheme(), "");
    EXPECT_EQ(relative->absoluteString(), "my%20report.doc");

    auto relativeBase = URL::withString("docs/");
    ASSERT_TRUE(relativeBase);
    EXPECT_EQ(resolved("x.doc", *relativeBase), "x.doc") << "a relative base cannot resolve anything";
}

TEST(URL, APathThatBecameTwoSlashesStaysAPath)
{
    // Removing "./" from "x:.///host/p" leaves the path "//host/p" and no authority; written as "x://host/p" it
    // would read back with the authority "host". It is written as "x:/.//host/p", which reads back the same.
    auto url = URL::withString("x:.///host/p");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "x:/.//host/p");
    EXPECT_EQ(url->host(), "");
    auto again = URL::withString(url->absoluteString());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->absoluteString(), url->absoluteString());
    EXPECT_EQ(again->host(), "");
}

TEST(URL, SplitsComponents)
{
    auto url = URL::withString("HTTPS://user@Example.org:8443/a/b%20c.doc?x=1#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "example.org");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->encodedPath(), "/a/b%20c.doc");
    EXPECT_EQ(url->path(), "/a/b c.doc");
    EXPECT_EQ(url->query(), "x=1");
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_EQ(url->withoutFragment().absoluteString(), "https://user@example.org:8443/a/b%20c.doc?x=1");

    auto bare = URL::withString("http://example.org");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->port());
    EXPECT_FALSE(bare->query()) << "absent, not empty";
    auto emptyQuery = URL::withString("http://example.org/?");
    ASSERT_TRUE(emptyQuery);
    EXPECT_EQ(emptyQuery->query(), "") << "present but empty";
    EXPECT_EQ(emptyQuery->absoluteString(), "http://example.org/?");
}

TEST(URL, NamesItsLastPathComponentAndExtension)
{
    const struct {
        const char* string;
        const char* component;
        const char* extension;
        const char* why;
    } cases[] = {
        { "http://a/b/c.doc", "c.doc", "doc", "plain file" },
        { "http://a/b/c/", "c", "", "trailing slash ignored" },
        { "http://a/", "/", "", "root" },
        { "http://a", "", "", "no path at all" },
        { "http://a/b/.profile", ".profile", "", "a leading dot starts no extension" },
        { "http://a/b/archive.tar.gz", "archive.tar.gz", "gz", "last dot wins" },
        { "http://a/b/name.", "name.", "", "a trailing dot has nothing after it" },
        { "http://a/my%20report.doc?x=1.rtf", "my report.doc", "doc", "decoded, query ignored" },
        { "http://a/r%E9sum%E9.doc", "résumé.doc", "doc", "ISO-8859-1 escapes from an old server" },
        { "http://a/%E6%96%87.docx", "文.docx", "docx", "UTF-8 escapes" },
        { "http://a/dir.v2/file", "file", "", "a dot in a folder name is not the file's extension" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto url = URL::withString(c.string);
        ASSERT_TRUE(url) << c.string;
        EXPECT_EQ(url->lastPathComponent(), c.component);
        EXPECT_EQ(url->pathExtension(), c.extension);
    }
}

TEST(URL, ConvertsFilePathsBothWays)
{
    const testsupport::Case<const char*, const char*> cases[] = {
        { "/tmp/plain.doc", "file:///tmp/plain.doc", "nothing to encode" },
        { "/tmp/my report #1?.doc", "file:///tmp/my%20report%20%231%3F.doc", "# and ? are names, not delimiters" },
        { "/tmp/100%.txt", "file:///tmp/100%25.txt", "a % in a file name is always encoded" },
        { "/tmp/über.rtf", "file:///tmp/%C3%BCber.rtf", "non-ASCII bytes" },
        { "/tmp/a\\b", "file:///tmp/a%5Cb", "a backslash is part of a Linux name" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        URL url = URL::fileURL(c.input);
        EXPECT_EQ(url.absoluteString(), c.expected);
        EXPECT_TRUE(url.isFileURL());
        EXPECT_EQ(url.fileSystemPath(), c.input) << "round trip";
    }

    char folder[4096];
    ASSERT_TRUE(getcwd(folder, sizeof folder));
    EXPECT_EQ(URL::fileURL("rel ative.doc").fileSystemPath(), std::string(folder) + "/rel ative.doc");
}

TEST(URL, GivesFileSystemPathsOnlyForLocalFiles)
{
    const testsupport::Case<const char*, const char*> cases[] = {
        { "file:///tmp/x.doc", "/tmp/x.doc", "empty host" },
        { "file://localhost/tmp/x.doc", "/tmp/x.doc", "localhost" },
        { "file://LocalHost/tmp/x.doc", "/tmp/x.doc", "host compared without case" },
        { "file:/tmp/x.doc", "/tmp/x.doc", "no authority at all" },
        { "file://server/tmp/x.doc", "", "another machine's file" },
        { "http://a/tmp/x.doc", "", "not a file URL" },
        { "file:///tmp/a%00b", "", "an encoded NUL would cut the path short" },
        { "file:///tmp/%2E%2E/etc", "/tmp/../etc", "escaped dots stay literal (the kernel resolves them)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto url = URL::withString(c.input);
        ASSERT_TRUE(url) << c.input;
        EXPECT_EQ(url->fileSystemPath(), c.expected);
    }
}
