#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {

std::uint32_t readLittleEndian(const std::vector<unsigned char>& bytes, std::size_t offset,
                               int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(offset + static_cast<std::size_t>(i));
    }
    return value;
}

// Windows shows the 256-colour images on displays that cannot show more, and picks 32 or 48
// pixels by context; the rendering script must keep all four.
TEST(IconFile, HoldsFortyEightAndThirtyTwoPixelsInBothColourDepths) {
    std::ifstream file(RESCALC_ICO, std::ios::binary);
    ASSERT_TRUE(file) << RESCALC_ICO;
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};

    ASSERT_EQ(readLittleEndian(bytes, 0, 2), 0u);
    ASSERT_EQ(readLittleEndian(bytes, 2, 2), 1u);  // icon, not cursor
    const std::uint32_t count = readLittleEndian(bytes, 4, 2);
    ASSERT_EQ(count, 4u);

    std::set<std::pair<std::uint32_t, std::uint32_t>> images;  // (size, bits per pixel)
    for (std::size_t entry = 6; entry < 6 + 16 * count; entry += 16) {
        const std::uint32_t size = bytes.at(entry);
        EXPECT_EQ(bytes.at(entry + 1), size);
        const std::uint32_t imageOffset = readLittleEndian(bytes, entry + 12, 4);
        // A device-independent bitmap: its height counts the colour image and the mask.
        EXPECT_EQ(readLittleEndian(bytes, imageOffset, 4), 40u);
        EXPECT_EQ(readLittleEndian(bytes, imageOffset + 4, 4), size);
        EXPECT_EQ(readLittleEndian(bytes, imageOffset + 8, 4), 2 * size);
        const std::uint32_t bitsPerPixel = readLittleEndian(bytes, imageOffset + 14, 2);
        EXPECT_EQ(readLittleEndian(bytes, entry + 6, 2), bitsPerPixel);
        images.emplace(size, bitsPerPixel);
    }
    const std::set<std::pair<std::uint32_t, std::uint32_t>> expected{
        {48, 8}, {48, 32}, {32, 8}, {32, 32}};
    EXPECT_EQ(images, expected);
}

}  // namespace
