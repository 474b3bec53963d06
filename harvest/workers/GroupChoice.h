#pragma once
// Which cached groups a download run takes, by the choices the download chooser offers.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

enum class TGroupChoice { Current, Checked, All, Favourites, CheckedFavourites, FromGroup, Named };

// One group of a list a choice is made from, with its marks.
struct TChoiceEntry {
    std::string name;
    bool checked = false;
    bool favourite = false;
};

// The names the choice takes from `groups`, in their order. `current` is the index of the
// current group: Current takes that group alone, FromGroup that group and every one after it;
// without a current group both take nothing. Named takes nothing (its names are given).
[[nodiscard]] std::vector<std::string> ChooseFromList(const std::vector<TChoiceEntry>& groups,
                                                      TGroupChoice choice,
                                                      std::optional<std::size_t> current);

// The groups of `user`'s cache in cache order that the choice selects. `name` is the current
// group (Current), the group to start from (FromGroup); `names` the explicit list (Named, kept
// as given). Names compare without regard to case; unknown names are left out of Current and
// FromGroup, and kept in Named (the service decides whether they exist).
[[nodiscard]] std::vector<std::string> ChooseGroups(const std::string& user, TGroupChoice choice,
                                                    const std::string& name,
                                                    const std::vector<std::string>& names);

}  // namespace tessaly
