// view_routes.h - what the viewer answers for its one gauge:
//
//   GET /                   the page
//   GET /frame.png?...      one update and draw from the query's settings (see frame_query.h),
//                           as PNG; its X-Update header names the update that drew it, and
//                           X-Frame-Record holds that update's /frame.json, percent-encoded
//   GET /frame.json?update=N  that update's element values and service calls, kept for the
//                           latest frames, so that each frame shown comes with its own
//   GET /state.json         the gauge, its variables and its latest update (see state_json.h)
//
// HEAD answers GET's headers and changes nothing (a frame is not drawn); other methods get 405.
// A bad query gets 400 with its reason (control characters shown escaped), a fault of the
// module's code 500 with its message, any other path 404. No request can name a file: every
// answer comes from the gauge or from the page built into panelsim. Who may ask is the
// SiteGuard's to say, in front of these routes.
#pragma once

#include "view/http_exchange.h"
#include "view/module_view.h"

namespace panel::view {

class ViewRoutes {
public:
    explicit ViewRoutes(ModuleView& view) : view_(view) {}

    HttpResponse handle(const HttpRequest& request);

private:
    ModuleView& view_;
};

// The page, built into panelsim from view_page.html.
extern const char ViewPageHtml[];
extern const unsigned long ViewPageHtmlSize;

}  // namespace panel::view
