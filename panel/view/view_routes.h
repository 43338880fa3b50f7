// view_routes.h - what the viewer answers to each request:
//
//   GET /             the page
//   GET /frame.png    a frame drawn from the query's settings (see frame_query.h)
//   GET /state.json   the gauge and its latest update (see state_json.h)
//
// A Host header other than the listening address or localhost gets 403, so that a page of some
// other site cannot drive the viewer through the user's browser. A bad query gets 400 with its
// reason, a fault of the module's code 500 with its message, any other path 404. No request can
// name a file: every answer comes from the gauge or from the page built into panelsim.
#pragma once

#include <string>

#include "http_exchange.h"
#include "view_session.h"

class ViewRoutes {
public:
    ViewRoutes(ViewSession& session, std::string host, unsigned port)
        : session_(session), host_(std::move(host)), port_(port) {}

    HttpResponse handle(const HttpRequest& request);

private:
    bool hostAllowed(const std::string& host) const;

    ViewSession& session_;
    std::string host_;
    unsigned port_;
};

// The page, built into panelsim from view_page.html.
extern const char ViewPageHtml[];
extern const unsigned long ViewPageHtmlSize;
