// The resources every Windows executable of the program carries, read back from this one.
#include "platform/window_icon.hpp"
#include "platform/windows/icon_image.hpp"
#include "support.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace {

namespace platform = tarnwick::platform;

// Resource types by number, whatever the headers' character width.
constexpr WORD icon_image = 3;
constexpr WORD icon_group_type = 14;
constexpr WORD manifest_type = 24;

// Returns an empty view when the resource is missing. The view points into the loaded module's
// image, so nothing has to be freed.
std::string_view resource(WORD type, WORD id) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(self, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    if (found == nullptr) {
        return {};
    }
    const auto* data = static_cast<const char*>(::LockResource(::LoadResource(self, found)));
    return {data, ::SizeofResource(self, found)};
}

#pragma pack(push, 2)
// Packing to 2 keeps this at the stored 14 bytes; natural alignment of the DWORD would add padding
// and shift every later entry.
struct GroupIconEntry { // one image of an icon group, as the resource stores it
    BYTE width;         // 0 stands for 256
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bits;
    DWORD bytes;
    WORD id; // of the RT_ICON resource holding the image
};
#pragma pack(pop)

// The group starts with a 6-byte header whose entry count is at offset 4, followed by packed
// entries. The loop stops at the count or at the first entry that would run past the data; six
// entries need 6 + 6 × 14 = 90 bytes.
std::vector<GroupIconEntry> icon_group(WORD id) {
    const std::string_view group = resource(icon_group_type, id);
    std::vector<GroupIconEntry> entries;
    if (group.size() < 6) {
        return entries;
    }
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, sizeof count);
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupIconEntry) <= group.size(); ++i) {
        GroupIconEntry entry{};
        std::memcpy(&entry, group.data() + 6 + i * sizeof(GroupIconEntry), sizeof entry);
        entries.push_back(entry);
    }
    return entries;
}

TEST(WindowsResources, TheIconGroupHoldsSixThirtyTwoBitSizes) {
    std::vector<int> sizes;
    for (const GroupIconEntry& entry : icon_group(32512)) {
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bits, 32);
        // A stored width of 0 is read as 256, so the list compares as plain pixel sizes, in stored
        // order.
        sizes.push_back(entry.width == 0 ? 256 : entry.width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

// Gives "" when the key is missing or the value is empty. wcsnlen bounds the copy by the reported
// length and stops at the first terminator.
std::string version_string(const std::vector<char>& block, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!::VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) ||
        length == 0) {
        return "";
    }
    return tarnwick::path_text(std::wstring(value, wcsnlen(value, length)));
}

TEST(WindowsResources, TheVersionBlockNamesTheProduct) {
    std::wstring self(32768, L'\0');
    // GetModuleFileNameW returns the length without the terminator, and the buffer is cut to it.
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const DWORD size = ::GetFileVersionInfoSizeW(self.c_str(), nullptr);
    ASSERT_GT(size, 0U);
    std::vector<char> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(self.c_str(), 0, size, block.data()));
    const std::pair<const wchar_t*, const char*> expected[] = {
        {L"CompanyName", "tarnwick"}, {L"FileDescription", "Tarnwick"}, {L"ProductName", "Tarnwick"},
        {L"FileVersion", "0.1.0"},    {L"ProductVersion", "0.1.0"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(version_string(block, name), value) << tarnwick::path_text(name);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // In the fixed block, FileVersion 0.1.0 is stored as major << 16 | minor = 0 << 16 | 1 = 1 in
    // the high DWORD, and build << 16 | revision = 0 in the low one.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001U);
    EXPECT_EQ(fixed->dwFileVersionLS, 0U);
}

TEST(WindowsResources, TheManifestAsksForCommonControlsSix) {
    const std::string manifest(resource(manifest_type, 1));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos)
        << manifest;
}

TEST(WindowsResources, TheDefaultWindowIconIsTheLargeImageOfTheGroupInRgba) {
    // Falls back to 32 when the system reports no icon width.
    const int large = ::GetSystemMetrics(SM_CXICON) > 0 ? ::GetSystemMetrics(SM_CXICON) : 32;
    const auto icon = platform::default_window_icon();
    ASSERT_TRUE(icon.has_value());
    ASSERT_EQ(icon->width, static_cast<std::uint32_t>(large));
    ASSERT_EQ(icon->height, static_cast<std::uint32_t>(large));
    ASSERT_EQ(icon->pixels.size(), static_cast<std::size_t>(large) * large * 4);

    // The image of that size as stored: a bitmap header, then blue-green-red-alpha rows bottom up.
    const auto group = icon_group(32512);
    const auto entry = std::ranges::find_if(group, [&](const auto& e) { return e.width == large; });
    ASSERT_NE(entry, group.end());
    const std::string_view stored = resource(icon_image, entry->id);
    BITMAPINFOHEADER header{};
    ASSERT_GE(stored.size(), sizeof header);
    std::memcpy(&header, stored.data(), sizeof header);
    ASSERT_EQ(header.biBitCount, 32);
    // The colour rows start after biSize bytes, as the header itself records. The mask that
    // follows the rows is not read here.
    const auto* rows = reinterpret_cast<const std::uint8_t*>(stored.data() + header.biSize);
    bool some_translucent = false;
    for (int y = 0; y < large; ++y) {
        for (int x = 0; x < large; ++x) {
            // Stored rows run bottom up. With large = 32, output row 0 is read from stored row 31,
            // at byte (31 × 32 + x) × 4.
            const std::uint8_t* bgra = rows + ((large - 1 - y) * large + x) * 4;
            const std::uint8_t* rgba = icon->pixels.data() + (y * large + x) * 4;
            ASSERT_EQ((std::array<int, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}),
                      (std::array<int, 4>{bgra[2], bgra[1], bgra[0], bgra[3]}))
                << "pixel " << x << "," << y;
            // At least one stored pixel must be partly transparent; otherwise the pixel comparison
            // could not show that alpha passes through unchanged.
            some_translucent = some_translucent || bgra[3] != 255;
        }
    }
    EXPECT_TRUE(some_translucent) << "the icon's own alpha is kept";
}

TEST(WindowsResources, AnIconDrawnWithoutAlphaTakesItsTransparencyFromTheMask) {
    // Two pixels, red and blue, alpha zero; the mask marks the second as transparent.
    const std::uint32_t colour_bits[2] = {0x00FF0000, 0x000000FF};
    // Bits run from the top bit down: 0x40 leaves pixel 0's bit clear and sets pixel 1's. The
    // second byte pads the row to 16 bits.
    const std::uint8_t mask_rows[2] = {0x40, 0x00}; // one row, padded to 16 bits: pixel 0 clear, pixel 1 set
    HBITMAP colour = ::CreateBitmap(2, 1, 1, 32, colour_bits);
    HBITMAP mask = ::CreateBitmap(2, 1, 1, 1, mask_rows);
    // TRUE makes this an icon rather than a cursor, with no hotspot. CreateIconIndirect copies
    // both bitmaps, so they can be deleted straight after.
    ICONINFO parts{TRUE, 0, 0, mask, colour};
    HICON icon = ::CreateIconIndirect(&parts);
    ::DeleteObject(colour);
    ::DeleteObject(mask);
    ASSERT_NE(icon, nullptr);
    const auto image = tarnwick::platform::win32::rgba_from_icon(icon);
    ::DestroyIcon(icon);
    ASSERT_TRUE(image.has_value());
    // 0x00FF0000 lies in memory as blue 0, green 0, red 0xFF, alpha 0, so pixel 0 is red. Since
    // every colour alpha is zero, the clear mask bit makes pixel 0 opaque (255) and the set bit
    // makes pixel 1 transparent (0).
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{0xFF, 0, 0, 255, 0, 0, 0xFF, 0}));
}

} // namespace
