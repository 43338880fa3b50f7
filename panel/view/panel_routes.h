// panel_routes.h - what the live panel answers to each request:
//
//   GET  /             the page
//   GET  /frame.png    the window drawn from the query (see panel_view.h)
//   GET  /state.json   the window, its gauge lines, findings, variables and failures
//   POST /save         the page's moves written into panel.cfg
//
// The server's guard has already refused requests of other sites. A save writes a file, so it is
// held to more: it must carry the page's own Origin (or the browser must call it same-origin), and
// its body must be JSON, which no form of another site can send without the browser asking
// first. A bad query gets 400, a conflict with an edit made elsewhere 409, a file that cannot be
// written 500, each with its reason.
#pragma once

#include <string>

#include "view/http_exchange.h"
#include "view/panel_view.h"

namespace panel::view {

class PanelRoutes {
public:
    explicit PanelRoutes(PanelView& view) : view_(view) {}

    HttpResponse handle(const HttpRequest& request);
    // The one request whose body is read: a save.
    static bool TakesBody(const HttpRequest& request);

private:
    HttpResponse save(const HttpRequest& request);

    PanelView& view_;
};

// The page, built into panelsim from panel_page.html.
extern const char PanelPageHtml[];
extern const unsigned long PanelPageHtmlSize;

}  // namespace panel::view
