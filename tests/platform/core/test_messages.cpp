// Message boxes through their sink, string loading and formatting.
#include <gtest/gtest.h>

#include "Messages.h"
#include "Recorders.h"
#include "Resource.h"

namespace {

using namespace testsupport;

// Checks the program's strings on their way to the user: boxes caught by RecordingMessages,
// strings loaded by number, and the two functions that fill marks in them. The expected texts are
// compared letter for letter, so a changed string has to be changed here too.
TEST(Messages, BoxesByNumberAndByTextReachTheSinkWithTheirFlags) {
    RecordingMessages messages;
    AfxMessageBox(IDS_NO_ROOM_FOR_TAIL, MB_ICONEXCLAMATION);
    AfxMessageBox("plain text", MB_OK);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].stringId, 119u);
    EXPECT_EQ(messages.shown[0].text,
              "The requested range was copied to target file,\nhowever there is not enough room to  modifiy the source file");
    EXPECT_EQ(messages.shown[0].type, 0x30u);
    // A box given as text has no string number and reports 0.
    EXPECT_EQ(messages.shown[1].stringId, 0u);
    EXPECT_EQ(messages.shown[1].text, "plain text");
    EXPECT_EQ(messages.shown[1].type, 0u);
}

TEST(Messages, StringTableHoldsEveryNumberFrom101To126) {
    std::string text;
    for (UINT id = 101; id <= 126; ++id) {
        EXPECT_TRUE(AfxLoadString(id, text)) << id;
        EXPECT_FALSE(text.empty()) << id;
    }
    EXPECT_FALSE(AfxLoadString(57344, text));  // no title string of its own
    // The text still held string 126 from the loop, so this shows that a failed load empties it.
    EXPECT_TRUE(text.empty());
}

TEST(Messages, FormatString1ReplacesEveryPercentOne) {
    // The old content must be replaced, not appended to.
    std::string text = "old";
    AfxFormatString1(text, IDS_COPY_SUCCEEDED, "/data/out.bin");
    EXPECT_EQ(text, "The range was successfuly copied to file /data/out.bin");
    // An inserted value that looks like a mark must not be replaced again.
    AfxFormatString1(text, IDS_CUT_SUCCEEDED, "%1");
    EXPECT_EQ(text, "The range was successfuly cut to file %1");
}

TEST(Messages, FormatProgramStringFillsEachMarkOnceAndLeavesMarksWithoutAValue) {
    // IDS_RANGE_PLACE_CHANGED holds %1, %2 and %3.
    EXPECT_EQ(FormatProgramString(IDS_RANGE_PLACE_CHANGED, {"10", "%3", "/o.bin"}),
              "The input file could neither be put back nor cut. Its bytes at addresses 10 to %3 may no longer be "
              "the range; everything else in it is as it was.\nThe range is whole in the output file /o.bin");
    // One value fills %1 alone, and %2 and %3 stay as they are. In the call above, the %3 that
    // remains is the second value itself, not filled again with /o.bin.
    EXPECT_EQ(FormatProgramString(IDS_RANGE_PLACE_CHANGED, {"10"}),
              "The input file could neither be put back nor cut. Its bytes at addresses 10 to %2 may no longer be "
              "the range; everything else in it is as it was.\nThe range is whole in the output file %3");
}

}  // namespace
