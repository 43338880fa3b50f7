// The site guard on its own: which Host, Origin and Sec-Fetch-Site a viewer on a given address
// and port serves. The viewer tests send such requests over HTTP; port 80, which they cannot
// listen on, is tried here.
#include <gtest/gtest.h>

#include "view/site_guard.h"

using namespace panel::view;

namespace {

TEST(SiteGuard, AHostWithoutAPortIsTakenOnlyOnPort80) {
    const struct {
        const char* listen;
        unsigned port;
        const char* host;
        const char* origin;  // none when null
        bool served;
    } cases[] = {
        {"127.0.0.1", 80, "localhost", nullptr, true},
        {"127.0.0.1", 80, "127.0.0.1", nullptr, true},
        {"127.0.0.1", 80, "[::1]", nullptr, true},
        {"127.0.0.1", 80, "localhost:80", nullptr, true},
        {"127.0.0.1", 80, "localhost", "http://localhost", true},
        {"127.0.0.1", 80, "localhost:8080", nullptr, false},
        {"127.0.0.1", 80, "evil.example", nullptr, false},
        {"127.0.0.1", 8080, "localhost", nullptr, false},
        {"127.0.0.1", 8080, "127.0.0.1", nullptr, false},
        {"127.0.0.1", 8080, "[::1]", nullptr, false},
        {"127.0.0.1", 8080, "localhost", "http://localhost", false},
        {"127.0.0.1", 8080, "localhost:", nullptr, false},
        {"127.0.0.1", 8080, "localhost:8080", nullptr, true},
        {"0.0.0.0", 80, "192.168.1.20", nullptr, true},
        {"0.0.0.0", 8080, "192.168.1.20", nullptr, false},
        {"0.0.0.0", 8080, "192.168.1.20:8080", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.listen) + " port " + std::to_string(c.port) + ", Host " + c.host);
        HttpRequest request;
        request.method = "GET";
        request.target = "/state.json";
        request.host = c.host;
        if (c.origin) request.origin = c.origin;
        const auto refused = SiteGuard(c.listen, c.port).refusal(request);
        EXPECT_EQ(!refused, c.served) << (refused ? refused->body : "served");
        if (refused) EXPECT_EQ(refused->status, 403);
    }
}

}  // namespace
