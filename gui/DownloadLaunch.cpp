/*
 * Holds the widget-free rules for starting a download. CollectGroups turns tree items into chooser
 * entries and hands the choice to ChooseFromList. Section codes map to and from chooser entries
 * through the section table, with -1 and 255 meaning no match. The rest decide when the order
 * dialog opens, read its number texts and place a dragged row.
 */
#include "gui/DownloadLaunch.h"

#include <algorithm>

#include "settings/DownloadSections.h"
#include "text/TextUtils.h"

namespace tessaly::gui {

std::vector<std::string> CollectGroups(const std::vector<TTreeEntry>& items, int current,
                                       TGroupChoice choice) {
    // The groups are the items after the root; the root as the current item starts FromGroup
    // at the first group.
    std::vector<TChoiceEntry> groups;
    for (std::size_t i = 1; i < items.size(); ++i)
        groups.push_back({Trim(items[i].text), items[i].checked, items[i].favourite});
    // Groups are indexed one below their tree index, so current 3 gives 2; the value stays nullopt
    // when there is no current group.
    std::optional<std::size_t> at;
    if (current >= 1)
        at = static_cast<std::size_t>(current - 1);
    else if (current == 0 && choice == TGroupChoice::FromGroup)
        at = 0;
    return ChooseFromList(groups, choice, at);
}

int SectionEntry(std::uint8_t section) {
    const std::optional<TSection> s = SectionOfCode(section);
    return s ? SectionInfo(*s).chooserEntry : -1;
}

std::uint8_t EntrySection(int entry) {
    const std::optional<TSection> s = SectionOfChooserEntry(entry);
    return s ? SectionCode(*s) : 255;
}

bool MessagePage(std::uint8_t section) {
    const std::optional<TSection> s = SectionOfCode(section);
    return s && SectionInfo(*s).messageRanges;
}

bool OrderDialogWanted(bool asked, std::size_t groups, std::uint8_t section) {
    return asked && (groups > 1 || MessagePage(section));
}

std::int64_t RangeNumber(const std::string& text) {
    // Any 18-digit number fits in int64 but a 19-digit one may not, so longer texts read as 0
    // instead of making std::stoll throw.
    if (text.empty() || text.size() > 18) return 0;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoll(text);
}

bool DropsAfter(int y, int top, int height) {
    return y > top + height / 2;
}

int DropIndex(int from, int target, bool after, int count) {
    if (from < 0 || from >= count || target < 0 || target >= count || from == target) return from;
    // The position among the rows once the dragged one is taken out.
    int at = after ? target + 1 : target;
    // Taking out the dragged row shifts later positions up by one. For example, from 1, target 3,
    // after gives at 4, then 3.
    if (from < at) --at;
    return std::clamp(at, 0, count - 1);
}

}  // namespace tessaly::gui
