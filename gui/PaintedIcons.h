#pragma once
// The program's own pictures, drawn as shapes at whatever size and pixel density they are shown
// (sharp on a high-resolution screen), in colours with a dark outline and a light fill, so that
// they stay visible on a light and on a dark desktop alike.

#include <QIcon>
#include <cstdint>

#include "settings/DownloadSections.h"

namespace tessaly::gui {

// A member's group in the tree: a person, or a star for a favourite.
[[nodiscard]] QIcon GroupIcon(bool favourite);
// The section button's picture of a section code (attachments are shown as Files): a folder,
// a picture or a letter.
[[nodiscard]] QIcon SectionIcon(TSection section);
// A progress row's picture: 0 waiting, 1 done, 2 failed or skipped, 3 working.
[[nodiscard]] QIcon ProgressPicture(int picture);

}  // namespace tessaly::gui
