#pragma once

// Files dropped on the program (or its Start menu entry) when the service on the program's
// address serves a team's inventory (serve --upstream): they are uploaded through that
// service's Import page, which sends them on to the team's service, so they land in the team's
// inventory as if imported in the browser.

#include <string>
#include <vector>

namespace tarvelo {

// The team service's address when the service at host:port is in front of one, else "".
std::string UpstreamOfService(const std::string& host, int port);

// Uploads the files through the Import page of the service at host:port and prints its report;
// 0 when they were imported, 1 when not (said why).
int UploadThroughService(const std::string& host, int port, const std::vector<std::string>& files);

} // namespace tarvelo
