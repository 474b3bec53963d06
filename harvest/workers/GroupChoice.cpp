/*
 * Turns a download choice into the names of the groups to take. ChooseGroups reads the user's
 * cached group names with their checked and favourite marks, finds the current group by
 * case-insensitive name, and ChooseFromList filters the entries in cache order. Named bypasses the
 * cache and returns the given names.
 */
#include "harvest/workers/GroupChoice.h"

#include "registry/GroupCache.h"
#include "text/TextUtils.h"

namespace tessaly {

std::vector<std::string> ChooseFromList(const std::vector<TChoiceEntry>& groups,
                                        TGroupChoice choice, std::optional<std::size_t> current) {
    std::vector<std::string> chosen;
    // The list's size stands for "no current group", so the bounds checks below reject it.
    const std::size_t at = current.value_or(groups.size());  // past the end: no current group
    if (choice == TGroupChoice::Current) {
        if (at < groups.size()) chosen.push_back(groups[at].name);
        return chosen;
    }
    std::size_t first = 0;
    // Example: for cache A, B, C with current 1, FromGroup takes B and C.
    if (choice == TGroupChoice::FromGroup) {
        if (at >= groups.size()) return chosen;
        first = at;
    }
    for (std::size_t i = first; i < groups.size(); ++i) {
        const TChoiceEntry& group = groups[i];
        bool take = false;
        switch (choice) {
            case TGroupChoice::Checked:
                take = group.checked;
                break;
            case TGroupChoice::All:
            case TGroupChoice::FromGroup:
                take = true;
                break;
            case TGroupChoice::Favourites:
                take = group.favourite;
                break;
            case TGroupChoice::CheckedFavourites:
                take = group.checked && group.favourite;
                break;
            // Current returned above, and Named takes nothing here.
            case TGroupChoice::Current:
            case TGroupChoice::Named:
                break;
        }
        if (take) chosen.push_back(group.name);
    }
    return chosen;
}

std::vector<std::string> ChooseGroups(const std::string& user, TGroupChoice choice,
                                      const std::string& name,
                                      const std::vector<std::string>& names) {
    // Returned as given, unchecked against the cache and with their letter case unchanged.
    if (choice == TGroupChoice::Named) return names;
    std::vector<TChoiceEntry> groups;
    std::optional<std::size_t> current;
    for (const auto& group : LoadCachedGroupNames(user)) {
        // The first cached name matching the current one without regard to case wins.
        if (!current && SameText(group, name)) current = groups.size();
        const TGroupMarks marks = CachedGroupMarks(user, group);
        groups.push_back({group, marks.checked, marks.favourite});
    }
    return ChooseFromList(groups, choice, current);
}

}  // namespace tessaly
