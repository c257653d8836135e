/*
 * Tests HttpRequestParser, which takes bytes as they arrive and returns the complete requests
 * found so far, an error flag, and, for an upgrade, the offset where HTTP ends. State carries
 * between Feed calls, so one request may span calls, and an error stays set for every later call.
 */
#include <gtest/gtest.h>

#include "core/web/HttpRequestParser.h"

#include <string>

namespace vantrel {
namespace {

// Wraps a string's bytes as the span Feed takes.
HttpRequestParser::Result Feed(HttpRequestParser& parser, const std::string& text) {
    return parser.Feed({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(HttpRequestParser, RequestsCutAnywhereComeOutWholeWithLowerCaseHeaderNames) {
    const std::string two = "GET /js/main.js?v=1 HTTP/1.1\r\nHost: 127.0.0.1:9100\r\nAccept-Encoding: gzip\r\n\r\n"
                            "HEAD / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    // Cuts at 1, 8, 15 and onward, landing inside request lines, headers and the blank lines. Each
    // request may come out of either call.
    for (std::size_t cut = 1; cut < two.size(); cut += 7) {
        HttpRequestParser parser;
        auto first = Feed(parser, two.substr(0, cut));
        auto second = Feed(parser, two.substr(cut));
        ASSERT_FALSE(first.error || second.error) << cut;
        std::vector<HttpRequest> all = first.requests;
        all.insert(all.end(), second.requests.begin(), second.requests.end());
        ASSERT_EQ(all.size(), 2u) << cut;
        EXPECT_EQ(all[0].method, "GET");
        EXPECT_EQ(all[0].target, "/js/main.js?v=1");
        EXPECT_EQ(all[0].Path(), "/js/main.js");
        EXPECT_EQ(all[0].Header("host"), "127.0.0.1:9100");
        EXPECT_EQ(all[0].Header("accept-encoding"), "gzip");
        // An HTTP/1.1 request stays keep-alive unless Connection: close says otherwise, as the
        // second request shows.
        EXPECT_TRUE(all[0].keepAlive);
        EXPECT_EQ(all[1].method, "HEAD");
        EXPECT_FALSE(all[1].keepAlive);
    }
}

TEST(HttpRequestParser, AnUpgradeStopsParsingWhereTheNewProtocolBegins) {
    const std::string request = "GET /ws HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
    HttpRequestParser parser;
    // The two bytes after the blank line belong to the new protocol, and upgradeAt tells the
    // caller where they start so they are not parsed as HTTP.
    auto result = Feed(parser, request + "\x82\x80");
    ASSERT_EQ(result.requests.size(), 1u);
    EXPECT_TRUE(result.requests[0].upgrade);
    ASSERT_TRUE(result.upgradeAt);
    EXPECT_EQ(*result.upgradeAt, request.size());
}

TEST(HttpRequestParser, WhatIsNotHttpOrTooLargeIsAnError) {
    // The cases are bytes that form no request line, a non-numeric Content-Length, a target one
    // byte over kMaxTargetBytes, and a header line longer than kMaxHeaderBytes.
    const std::string cases[] = {
        "dcsworld\x02\x00",
        "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: x\r\n\r\n",
        "GET /" + std::string(HttpRequestParser::kMaxTargetBytes, 'a') + " HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nX: " + std::string(HttpRequestParser::kMaxHeaderBytes, 'a') + "\r\n\r\n",
    };
    for (const std::string& text : cases) {
        HttpRequestParser parser;
        EXPECT_TRUE(Feed(parser, text).error) << text.substr(0, 40);
        // and stays so
        EXPECT_TRUE(Feed(parser, "GET / HTTP/1.1\r\n\r\n").error);
    }
}

} // namespace
} // namespace vantrel
