// site_guard.h - who may use a page served on this machine: requests that name the server in
// their Host header and that no other site's page sent.
//
// A browser lets any page it shows send requests to 127.0.0.1 (an <img>, a no-cors fetch, a
// form), so a viewer that did what they ask could be driven from anywhere on the web. Refused
// with 403, before anything is done:
//   - a Host that is not the address listened on or a loopback name, with the port (a page of a
//     site whose name was made to lead to 127.0.0.1 names that site); without a port, a Host
//     names port 80, so it is this viewer's only when it listens there; listening on every
//     interface, any IP address is taken too, since no site's name is one;
//   - a Sec-Fetch-Site other than same-origin or none (the user's own address bar);
//   - an Origin other than the page's own, http://HOST.
// Requests without the two browser headers (curl, scripts) are served.
#pragma once

#include <optional>
#include <string>

#include "view/http_exchange.h"

namespace panel::view {

class SiteGuard {
public:
    // `host` as listened on (an IP address or "localhost"), and the port.
    SiteGuard(std::string host, unsigned port);

    std::optional<HttpResponse> refusal(const HttpRequest& request) const;

    bool everyInterface() const { return everyInterface_; }  // listening on 0.0.0.0 or ::
    std::string url() const;  // the page's address, one that opens: loopback for every interface

private:
    bool hostAllowed(const std::string& host) const;

    std::string host_;      // as it stands in a URL: an IPv6 address in brackets
    std::string portText_;
    bool everyInterface_;
};

// `routes` behind `guard`: what a viewer serves.
HttpHandler Guarded(const SiteGuard& guard, HttpHandler routes);

}  // namespace panel::view
