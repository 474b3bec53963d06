#pragma once
// The entry of the thumbnail maker, a module of its own that holds the image code (Qt Gui and
// its image plugins, and with them fonts, D-Bus and X libraries). It is loaded the first time a
// build needs a thumbnail, so the command-line program starts without those libraries: loading
// and relocating them was most of the cost of every start.

#include <cstddef>

extern "C" {

// Receives the bytes of the finished thumbnail.
using TThumbnailSink = void (*)(void* context, const char* bytes, std::size_t size);

// Makes a JPEG thumbnail of the picture at `path`, fitted into maxWidth x maxHeight (never
// enlarged, turned upright as its orientation mark says, transparency flattened on white) and
// hands it to `sink`. False when the file cannot be read as a picture.
using TMakeThumbnail = bool (*)(const char* path, int maxWidth, int maxHeight, TThumbnailSink sink,
                                void* context);
}

namespace tessaly::archive {

// The name of the module's entry (versioned: a module of another build whose entry takes other
// arguments is not found).
inline constexpr const char* kThumbnailMakerEntry = "TessalyMakeThumbnail1";

}  // namespace tessaly::archive
