// Number conversion and path helpers.
#include <gtest/gtest.h>

#include <climits>

#include "Paths.h"
#include "TestFiles.h"
#include "Win32Types.h"

namespace {

// Feeds tables of inputs to the number conversion, MulDiv and the path helpers and compares the
// results. StrToInt64ExA reads a number at the start of a text and reports failure by its return
// value, and ConvertedNumberLength tells where that number ends. Some path tests work on text
// alone, while those for landing places and existence depend on what is on the disk.
struct NumberCase {
    const char* text;
    DWORD flags;
    bool converts;
    LONGLONG value;
};

TEST(StrToInt64ExA, ConvertsTheNumberAtTheStartOfTheText) {
    // The range is that of a signed 64-bit number, also in hex: a magnitude of 2^63 converts only
    // with a minus sign, and 0xFFFFFFFFFFFFFFFF is refused, not read as -1. 18446744073709551617
    // is 2^64 + 1, which would wrap to 1 if overflow went unnoticed.
    const NumberCase cases[] = {
        {"0", STIF_SUPPORT_HEX, true, 0},
        {"1234", STIF_SUPPORT_HEX, true, 1234},
        {"12abc", STIF_SUPPORT_HEX, true, 12},
        {"0x1Fz", STIF_SUPPORT_HEX, true, 31},
        {"0X1f", STIF_SUPPORT_HEX, true, 31},
        {"0xabcdef", STIF_SUPPORT_HEX, true, 0xabcdef},
        {"0x10", STIF_DEFAULT, true, 0},  // without hex support the x ends the number
        {"0x", STIF_SUPPORT_HEX, true, 0},
        {"0xg", STIF_SUPPORT_HEX, true, 0},
        {"-5", STIF_SUPPORT_HEX, true, -5},
        {"+9", STIF_SUPPORT_HEX, true, 9},
        {" \t7", STIF_SUPPORT_HEX, true, 7},
        {"-0x10", STIF_SUPPORT_HEX, true, -16},
        {"9223372036854775807", STIF_SUPPORT_HEX, true, LLONG_MAX},
        {"-9223372036854775808", STIF_SUPPORT_HEX, true, LLONG_MIN},
        {"0x7FFFFFFFFFFFFFFF", STIF_SUPPORT_HEX, true, LLONG_MAX},
        {"-0x8000000000000000", STIF_SUPPORT_HEX, true, LLONG_MIN},
        {"9223372036854775808", STIF_SUPPORT_HEX, false, 0},
        {"-9223372036854775809", STIF_SUPPORT_HEX, false, 0},
        {"0x8000000000000000", STIF_SUPPORT_HEX, false, 0},
        {"0xFFFFFFFFFFFFFFFF", STIF_SUPPORT_HEX, false, 0},
        {"18446744073709551617", STIF_SUPPORT_HEX, false, 0},
        {"", STIF_SUPPORT_HEX, false, 0},
        {"abc", STIF_SUPPORT_HEX, false, 0},
        {"x10", STIF_SUPPORT_HEX, false, 0},
        {"-", STIF_SUPPORT_HEX, false, 0},
        {"   ", STIF_SUPPORT_HEX, false, 0},
        {"+-1", STIF_SUPPORT_HEX, false, 0},
    };
    for (const NumberCase& c : cases) {
        // No case expects 777, so an output left unwritten cannot pass for a converted value.
        LONGLONG value = 777;
        const BOOL converted = StrToInt64ExA(c.text, c.flags, &value);
        EXPECT_EQ(converted != FALSE, c.converts) << '"' << c.text << '"';
        // On failure the output is left out of the comparison, so these cases promise nothing
        // about it.
        if (c.converts) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(StrToInt64ExA, ConvertedNumberLengthEndsWhereTheConversionStopped) {
    // In the text with blanks, two blanks, the sign and the four characters of 0x10 make 7. Length
    // 0 covers both a text without a number and a number out of range, and an exponent as in 1e6
    // is not read.
    const struct {
        const char* text;
        DWORD flags;
        std::size_t length;
    } cases[] = {
        {"1234", STIF_SUPPORT_HEX, 4},
        {"12abc", STIF_SUPPORT_HEX, 2},
        {"1e6", STIF_SUPPORT_HEX, 1},
        {"0x1g", STIF_SUPPORT_HEX, 3},
        {"0xg", STIF_SUPPORT_HEX, 1},      // the 0 alone
        {"0x10", STIF_DEFAULT, 1},
        {" \t-0x10 ", STIF_SUPPORT_HEX, 7}, // blanks and sign belong to the number, the blank after it not
        {"abc", STIF_SUPPORT_HEX, 0},
        {"9223372036854775808x", STIF_SUPPORT_HEX, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertedNumberLength(c.text, c.flags), c.length) << '"' << c.text << '"';
    }
}

TEST(MulDiv, RoundsTheExactQuotientToTheNearestWholeNumber) {
    struct Case {
        int number, numerator, denominator, result;
    };
    // The result -1 is ambiguous: it reports a zero denominator or a quotient that does not fit,
    // but it is also the proper result of -1 * 1 / 2, which is -0.5 rounded away from zero.
    const Case cases[] = {
        {10, 96, 72, 13},     // 13.33: a 10-point font at 96 pixels an inch
        {10, 120, 72, 17},    // 16.67
        {-10, 96, 72, -13},   // the same away from zero
        {1, 1, 2, 1},         // halves go away from zero
        {-1, 1, 2, -1},
        {3, 1, -2, -2},       // a negative denominator turns the sign
        {-3, 1, -2, 2},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
        {INT_MAX, 2, 1, -1},  // does not fit
        {5, 7, 0, -1},        // no denominator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(Paths, FileSpecIsANameWithoutFolder) {
    EXPECT_TRUE(PathIsFileSpecA("a.bin"));
    EXPECT_TRUE(PathIsFileSpecA("C:a.bin"));  // ':' is an ordinary character here
    EXPECT_FALSE(PathIsFileSpecA("sub/a.bin"));
    EXPECT_FALSE(PathIsFileSpecA("/a.bin"));
}

TEST(Paths, AddBackslashAppendsOneSlashWhereThereIsRoom) {
    char text[16] = "/data";
    // The result points at the terminator: /data/ has 6 characters. The second call finds the
    // slash in place, adds none and returns the same position.
    EXPECT_EQ(PathAddBackslashA(text, sizeof text), text + 6);
    EXPECT_STREQ(text, "/data/");
    EXPECT_EQ(PathAddBackslashA(text, sizeof text), text + 6);
    EXPECT_STREQ(text, "/data/");

    // Five characters and the terminator fill all 6 bytes, so the slash has no room; the result is
    // null and the text stays as it was.
    char full[6] = "/data";
    EXPECT_EQ(PathAddBackslashA(full, sizeof full), nullptr);
    EXPECT_STREQ(full, "/data");
}

TEST(Paths, DrivePartIsTheFolderThatHoldsThePath) {
    // The result runs up to and including the last slash, so /tmp/ is its own drive part and a
    // bare name has an empty one.
    const struct {
        const char* path;
        const char* drive;
    } cases[] = {
        {"/data/in.bin", "/data/"},
        {"/in.bin", "/"},
        {"/tmp/", "/tmp/"},
        {"sub/a.bin", "sub/"},
        {"a.bin", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PathGetDrivePart(c.path), c.drive) << c.path;
}

TEST(Paths, LandingPlaceIsThePathWhenItExistsElseItsNearestExistingFolder) {
    testsupport::TempFolder folder;
    const std::string base = folder.Path();
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
    // Serves two cases: as a path that exists and is returned unchanged, and as a file wrongly
    // used as a folder, where the search has to climb on to sub.
    testsupport::WriteBytes(folder / "sub/file.bin", {1, 2, 3});
    // Looking up such a name fails with ENAMETOOLONG instead of ENOENT, and the search has to
    // climb past that as well.
    const std::string longName(300, 'n');  // longer than a name may be
    // For sub/missing/deeper/new.bin the search passes deeper and missing and stops at sub. A
    // folder found this way ends in exactly one slash, even when the path had doubled ones. A
    // relative path with no existing folder gives an empty text.
    const struct {
        std::string path;
        std::string place;
    } cases[] = {
        {base + "/sub/file.bin", base + "/sub/file.bin"},
        {base + "/sub/new.bin", base + "/sub/"},
        {base + "/sub/missing/deeper/new.bin", base + "/sub/"},
        {base + "/sub//missing//", base + "/sub/"},
        {base + "/" + longName + "/new.bin", base + "/"},
        {base + "/sub/file.bin/new.bin", base + "/sub/"},  // a file is no folder
        {"/kelto-no-such-folder/new.bin", "/"},
        {"kelto-no-such-folder/new.bin", ""},  // the current directory
        {"new.bin", ""},
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(PathGetLandingPlace(c.path), c.place) << c.path;
}

TEST(Paths, NetworkPaths) {
    EXPECT_TRUE(PathIsNetworkPathA("//server/share/a.bin"));
    EXPECT_FALSE(PathIsNetworkPathA("/tmp"));
    // A file that is yet to be created must get an answer too, here the same as for its folder.
    EXPECT_FALSE(PathIsNetworkPathA("/tmp/does-not-exist-yet.bin"));
    EXPECT_FALSE(PathIsNetworkPathA("a.bin"));
    EXPECT_TRUE(PathFileExistsA("/tmp"));
    EXPECT_FALSE(PathFileExistsA("/tmp/kelto-no-such-file"));
}

}  // namespace
