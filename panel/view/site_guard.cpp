// site_guard.cpp - refusing requests that name another host or come from another site's page.
#include "view/site_guard.h"

#include "files/text.h"

namespace panel::view {

using files::Lower;

namespace {

// An IP address as it stands in a Host header: dotted IPv4, or IPv6 in brackets.
bool IsAddressLiteral(const std::string& name) {
    // The first character outside the address set must be the closing bracket: in "[::1]" the
    // search starts at 1 and stops at 4, which is size - 1.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        return name.find_first_not_of("0123456789abcdef:.", 1) == name.size() - 1;
    int dots = 0;
    for (char c : name) {
        if (c == '.') ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return dots == 3;
}

HttpResponse Refused(const std::string& line) {
    return {403, "text/plain; charset=utf-8", files::OneLine(line) + "\n", {}};
}

}  // namespace

// Keeps the host as a Host header spells it, lowercase and with IPv6 in brackets ("::1" becomes
// "[::1]"), so hostAllowed() can compare it directly.
SiteGuard::SiteGuard(std::string host, unsigned port)
    : host_(host.find(':') == std::string::npos ? Lower(host) : "[" + Lower(host) + "]"),
      portText_(std::to_string(port)),
      everyInterface_(host == "0.0.0.0" || host == "::") {}

std::string SiteGuard::url() const {
    // A wildcard address is one to listen on, not to open, so the loopback address of the same
    // family stands in.
    const std::string host = host_ == "[::]" ? "[::1]" : host_ == "0.0.0.0" ? "127.0.0.1" : host_;
    return "http://" + host + ":" + portText_ + "/";
}

bool SiteGuard::hostAllowed(const std::string& given) const {
    const std::string host = Lower(given);
    const size_t colon = host.rfind(':');
    // A colon with a ']' after it belongs to the IPv6 address: "[::1]" has no port, while
    // "[::1]:8080" splits into "[::1]" and "8080".
    const bool hasPort = colon != std::string::npos && host.find(']', colon) == std::string::npos;
    const std::string name = hasPort ? host.substr(0, colon) : host;
    // A Host without a port names port 80: another server's address unless this one listens there.
    if (hasPort ? host.substr(colon + 1) != portText_ : portText_ != "80") return false;
    if (name == host_ || name == "localhost" || name == "127.0.0.1" || name == "[::1]") return true;
    // Listening on every interface, the server may be reached by any of the machine's addresses;
    // other names stay refused, since DNS can point any name here.
    return everyInterface_ && IsAddressLiteral(name);
}

std::optional<HttpResponse> SiteGuard::refusal(const HttpRequest& request) const {
    // Must come first: the Origin check below dereferences the host.
    if (!request.host || !hostAllowed(*request.host))
        return Refused("Host '" + request.host.value_or("") + "' is not this viewer's address; open " + url());
    // An absent header passes, as clients other than browsers rarely send it; "none" is a page the
    // user opened directly.
    if (request.fetchSite && *request.fetchSite != "same-origin" && *request.fetchSite != "none")
        return Refused("refused: the request came from another site's page (Sec-Fetch-Site: " + *request.fetchSite +
                       "); the viewer is driven from its own page, " + url());
    if (request.origin && Lower(*request.origin) != "http://" + Lower(*request.host))
        return Refused("refused: the request came from another site's page (Origin: " + *request.origin +
                       "); the viewer is driven from its own page, " + url());
    return std::nullopt;
}

// The guard is held by reference and must outlive the returned handler, which owns `routes`.
HttpHandler Guarded(const SiteGuard& guard, HttpHandler routes) {
    return [&guard, routes = std::move(routes)](const HttpRequest& request) {
        if (auto refused = guard.refusal(request)) return *refused;
        return routes(request);
    };
}

}  // namespace panel::view
