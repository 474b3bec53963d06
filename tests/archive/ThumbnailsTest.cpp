// The thumbnail maker, loaded on first use: every picture format the site offers thumbnails
// for gives a JPEG fitted into the thumbnail box (never enlarged); what is no picture gives none.
#include <gtest/gtest.h>

#include <string>

#include "archive/Thumbnails.h"
#include "groupsim/SimPicture.h"
#include "support/TestEnv.h"

namespace tessaly {
namespace {

using namespace std::string_literals;

class ThumbnailsTest : public test::TempHomeTest {};

// Width and height from a JPEG's baseline or progressive frame header; {0, 0} when none.
std::pair<int, int> JpegSize(const std::string& jpeg) {
    for (std::size_t i = 2; i + 9 < jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF) return {0, 0};
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(jpeg[i + k]); };
        if (marker == 0xC0 || marker == 0xC2)
            return {byte(7) << 8 | byte(8), byte(5) << 8 | byte(6)};
        i += 2 + static_cast<std::size_t>(byte(2) << 8 | byte(3));
    }
    return {0, 0};
}

TEST_F(ThumbnailsTest, EachFormatGivesAFittedJpeg) {
    // A 2x2 PNG, half transparent red; a 2x2 24-bit BMP; a 1x1 GIF with a transparent colour.
    const std::string png =
        "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00\x00\x02\x00\x00\x00\x02\x08\x06\x00\x00"
        "\x00\x72\xB6\x0D\x24\x00\x00\x00\x11IDAT\x78\x9C\x63\xF8\xCF\xC0\xD0\x00\xC2\x0C\x30"
        "\x06\x00\x38\xE8\x05\xFD\x11\x33\x30\xC9\x00\x00\x00\x00IEND\xAE\x42\x60\x82"s;
    const std::string bmp =
        "BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02"
        "\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0B\x00\x00\x13\x0B"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\x00\xFF"
        "\x00\x00\xFF\x00\x00"s;
    const std::string gif =
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00\x21\xF9\x04\x01\x00\x00\x00"
        "\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B"s;
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;  // of the thumbnail; 0: none is made
    };
    const Case cases[] = {
        {"wide.jpg", groupsim::MosaicJpeg(1, 50, 30), archive::kThumbWidth, 96},   // 400 x 240
        {"tall.jpg", groupsim::MosaicJpeg(2, 10, 40), 30, archive::kThumbHeight},  // 80 x 320
        {"small.jpg", groupsim::MosaicJpeg(3, 5, 5), 40, 40},
        {"alpha.png", png, 2, 2},
        {"plain.bmp", bmp, 2, 2},
        {"one.gif", gif, 1, 1},
        {"text.jpg", "not a picture at all", 0, 0},
        {"cut.jpg", groupsim::MosaicJpeg(4, 20, 20).substr(0, 40), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Dir() + c.name;
        WriteFile(path, c.bytes);
        const auto thumb = archive::MakeThumbnail(path);
        if (c.width == 0) {
            EXPECT_FALSE(thumb.has_value());
            continue;
        }
        ASSERT_TRUE(thumb.has_value());
        EXPECT_TRUE(thumb->starts_with("\xFF\xD8\xFF")) << "not a JPEG";
        EXPECT_EQ(JpegSize(*thumb), std::make_pair(c.width, c.height));
    }
}

}  // namespace
}  // namespace tessaly
