#pragma once
// The maker's web site, one address for every place that offers it: Help > Visit Tessaly Page,
// the console's Tessaly Home, and the update check (the site it names after a failed check, and
// the Update Site button's address until an update file names another). It lies on the maker's
// domain with the maker's other pages and mail addresses.

namespace tessaly {

inline constexpr const char* kMakerWebSite = "https://tessaly.example.org/";

}  // namespace tessaly
