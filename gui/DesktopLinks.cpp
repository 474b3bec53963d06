/*
 * Builds the addresses the desktop opens: a group's page on the groups host, and mailto links
 * whose subject and body go through PercentEncode.
 */
#include "gui/DesktopLinks.h"

#include "service/ServiceHosts.h"
#include "text/UrlUtils.h"

namespace tessaly::gui {

std::string GroupPageAddress(const std::string& groupName) {
    return std::string("http://") + hosts::kGroups + "/group/" + groupName + "/";
}

std::string MailToAddress(std::string_view address, std::string_view subject,
                          std::string_view body) {
    return "mailto:" + std::string(address) + "?subject=" + PercentEncode(subject) +
           "&body=" + PercentEncode(body);
}

}  // namespace tessaly::gui
