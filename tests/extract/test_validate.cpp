// Validation of the range request: the fixed order of the tests, its questions, path
// completion, the length.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

#include "CutJournal.h"
#include "CutRecovery.h"
#include "ExtractFixture.h"
#include "Files.h"
#include "Resource.h"

namespace {

using namespace testsupport;

class ValidateRange : public ExtractFixture {
protected:
    std::optional<ValidatedRange> Validate(const std::string& input, const std::string& output,
                                           const std::string& start, const std::string& end,
                                           int endKind = kEndAddress, int mode = kModeCopy) {
        request = RangeRequest{input, output, mode, start, end, endKind};
        validation = ValidateRangeRequest(request);
        told.clear();
        if (validation.message) told.push_back(*validation.message);
        return validation.range;
    }

    RangeValidation validation;  // of the last Validate
};

struct RefusalCase {
    const char* input;
    const char* output;
    const char* start;
    const char* end;
    int endKind;
    UINT message;
};

TEST_F(ValidateRange, RefusesInTheFixedOrderWithOneMessage) {
    const RefusalCase cases[] = {
        {"", "", "", "", kEndAddress, 103},
        {"in.bin", "", "0", "1", kEndAddress, 103},
        {"in.bin", "out.bin", "", "1", kEndAddress, 103},
        {"in.bin", "out.bin", "0", "", kEndAddress, 103},
        {"a.bin", "a.bin", "0", "", kEndAddress, 103},  // empty fields come first
        {"a.bin", "a.bin", "abc", "xyz", kEndAddress, 117},
        {"a.bin", "A.bin", "abc", "xyz", kEndAddress, 104},  // two names, two files
        {"in.bin", "out.bin", "abc", "xyz", kEndAddress, 104},
        {"in.bin", "out.bin", "10", "xyz", kEndAddress, 105},
        {"in.bin", "out.bin", "   ", "1", kEndAddress, 104},
        {"in.bin", "out.bin", "0xFFFFFFFFFFFFFFFF", "1", kEndAddress, 104},
        {"in.bin", "out.bin", "0", "99999999999999999999", kEndOffset, 105},
        {"in.bin", "out.bin", "-5", "xyz", kEndAddress, 105},
        {"in.bin", "out.bin", "-5", "10", kEndAddress, 106},
        {"in.bin", "out.bin", "5", "-1", kEndOffset, 106},
        {"in.bin", "out.bin", "100", "99", kEndAddress, 107},
        {"in.bin", "out.bin", "100", "0", kEndOffset, 110},
        {"in.bin", "out.bin", "0", "9223372036854775807", kEndAddress, 136},
        {"in.bin", "out.bin", "0", "0x7000000000000000", kEndOffset, 109},
    };
    for (const RefusalCase& c : cases) {
        EXPECT_FALSE(Validate(c.input, c.output, c.start, c.end, c.endKind)) << c.start << " " << c.end;
        ASSERT_EQ(told.size(), 1u) << c.input << " " << c.start << " " << c.end;
        EXPECT_EQ(told[0].stringId, c.message) << c.input << " " << c.start << " " << c.end;
        EXPECT_EQ(told[0].kind, MessageKind::RefusedEntry) << c.message;
    }
    EXPECT_TRUE(FolderEntries(folder.Path()) == std::vector<std::string>{"tmp"}) << "no file was made";
}

// A Cut into a device is refused before the free-space test (a device's folder says nothing of
// what it keeps); a Copy into it passes.
TEST_F(ValidateRange, ACutIntoADeviceIsRefused) {
    for (const char* device : {"/dev/null", "/dev/zero"}) {
        EXPECT_FALSE(Validate("in.bin", device, "0", "0x7000000000000000", kEndOffset, kModeCut)) << device;
        EXPECT_EQ(MessageIds(), Ids{IDS_CUT_INTO_DEVICE}) << device;
        EXPECT_TRUE(Validate("in.bin", device, "0", "99", kEndAddress, kModeCopy)) << device;
        EXPECT_TRUE(told.empty()) << device;
    }
}

// An address with text after its number is a question; validated again with it answered Yes,
// the next one comes or the range. A range that no disk holds is refused (109) without a
// question first.
TEST_F(ValidateRange, AnAddressWithTextAfterItsNumberIsAQuestion) {
    struct Case {
        const char* start;
        const char* end;
        int endKind;
        std::vector<std::string> questions;  // with every answer Yes
    };
    const Case cases[] = {
        {"0x1O0", "20", kEndAddress, {"Start address '0x1O0' is read as 0x1 (1). Go on?"}},
        {"12abc", " 30 ", kEndAddress, {"Start address '12abc' is read as 12. Go on?"}},
        {"1", "1e6", kEndOffset, {"Offset '1e6' is read as 1. Go on?"}},
        {"0x1g", "5x", kEndAddress,
         {"Start address '0x1g' is read as 0x1 (1). Go on?", "End address '5x' is read as 5. Go on?"}},
        {" 7", "+9", kEndAddress, {}},
        {"0x1O0", "0x7000000000000000", kEndOffset, {}},
    };
    for (const Case& c : cases) {
        request = RangeRequest{"in.bin", "out.bin", kModeCopy, c.start, c.end, c.endKind};
        std::vector<ExtractMessage> answered;
        std::vector<std::string> asked;
        RangeValidation result = ValidateRangeRequest(request);
        while (result.AsksQuestion() && asked.size() < 5) {
            EXPECT_EQ(result.message->stringId, static_cast<UINT>(IDS_NUMBER_READ_BEFORE_TEXT));
            EXPECT_FALSE(result.range);
            asked.push_back(result.message->Text());
            answered.push_back(*result.message);
            result = ValidateRangeRequest(request, OutputTarget(), answered);
        }
        EXPECT_EQ(asked, c.questions) << c.start;
        // After the last Yes: the range, or for the huge range the refusal for want of space.
        if (std::string(c.end) == "0x7000000000000000") {
            ASSERT_TRUE(result.message);
            EXPECT_EQ(result.message->stringId, static_cast<UINT>(IDS_NO_SPACE_ON_TARGET));
        } else {
            EXPECT_TRUE(result.range) << c.start;
        }
    }
}

// Replacing an output file that holds bytes is a question; an empty one and a new one are not
// asked about, and an output kept by --no-clobber is refused (134), also when it is empty.
TEST_F(ValidateRange, AnOutputThatHoldsBytesIsAQuestion) {
    WriteBytes("in.bin", PatternBytes(64));
    WriteBytes("full.bin", PatternBytes(3202));
    WriteBytes("empty.bin", {});
    request = RangeRequest{"in.bin", "full.bin", kModeCut, "0", "1", kEndAddress};
    const RangeValidation question = ValidateRangeRequest(request);
    ASSERT_TRUE(question.AsksQuestion());
    EXPECT_FALSE(question.range);
    EXPECT_EQ(question.message->stringId, static_cast<UINT>(IDS_REPLACE_OUTPUT));
    EXPECT_EQ(question.message->values, (std::vector<std::string>{folder / "full.bin", "3,202"}));
    EXPECT_EQ(question.outputPath, folder / "full.bin");
    // Answered by its number and its file: the size need not match.
    const ExtractMessage yes{IDS_REPLACE_OUTPUT, {folder / "full.bin"}, MessageKind::Question};
    EXPECT_TRUE(ValidateRangeRequest(request, OutputTarget(), {yes}).range);
    const ExtractMessage other{IDS_REPLACE_OUTPUT, {folder / "other.bin"}, MessageKind::Question};
    EXPECT_TRUE(ValidateRangeRequest(request, OutputTarget(), {other}).AsksQuestion());
    OutputTarget noClobber;
    noClobber.noClobber = true;
    for (const char* output : {"full.bin", "empty.bin"}) {
        request.m_strOutputFile = output;
        const RangeValidation kept = ValidateRangeRequest(request, noClobber);
        ASSERT_TRUE(kept.message) << output;
        EXPECT_EQ(kept.message->stringId, static_cast<UINT>(IDS_OUTPUT_EXISTS_KEPT)) << output;
        EXPECT_EQ(kept.message->kind, MessageKind::RefusedEntry) << output;
    }
    for (const char* output : {"empty.bin", "new.bin"}) {
        request.m_strOutputFile = output;
        EXPECT_TRUE(ValidateRangeRequest(request).range) << output;
    }
    EXPECT_TRUE(ValidateRangeRequest(request, noClobber).range) << "a new output with --no-clobber";
}

// A Cut whose output a power loss would take away while the input stays on a disk is a question;
// a Copy, and a Cut within memory, are not asked about.
TEST_F(ValidateRange, ACutIntoAFileSystemKeptInMemoryIsAQuestion) {
    TempFolder memory("/dev/shm");
    if (MemoryFileSystemName(memory.Path()) != "tmpfs" || !MemoryFileSystemName(folder.Path()).empty()) {
        GTEST_SKIP() << "needs /dev/shm on tmpfs and /tmp on a disk";
    }
    WriteBytes("in.bin", PatternBytes(64));
    WriteBytes(memory / "in.bin", PatternBytes(64));
    const std::string output = memory / "out.bin";
    request = RangeRequest{"in.bin", output, kModeCut, "0", "9", kEndAddress};
    const RangeValidation question = ValidateRangeRequest(request);
    ASSERT_TRUE(question.AsksQuestion());
    EXPECT_EQ(question.message->stringId, static_cast<UINT>(IDS_CUT_INTO_MEMORY));
    EXPECT_EQ(question.message->values, (std::vector<std::string>{output, "tmpfs"}));
    EXPECT_TRUE(ValidateRangeRequest(request, OutputTarget(), {*question.message}).range);
    request.m_nMode = kModeCopy;
    EXPECT_TRUE(ValidateRangeRequest(request).range);
    request = RangeRequest{memory / "in.bin", output, kModeCut, "0", "9", kEndAddress};
    EXPECT_TRUE(ValidateRangeRequest(request).range);
}

// Every request that will be refused is refused before a question: with an output that holds
// bytes (133 would be asked), none asks anything, and no file changes. The refusals that the
// files decide are made from their paths; a range that runs past the end of the input is only
// shortened, with a warning, and still asks. Run as a plain user, so that a folder's mode holds.
TEST_F(ValidateRange, ARequestThatWillBeRefusedAsksNothingFirst) {
    RunInChild([&] {
        BecomeUnprivileged();
        const Bytes input = PatternBytes(12800);
        const Bytes earlier = PatternBytes(3000, 5);
        for (const char* name : {"in.bin", "linked.bin", "damaged.bin"}) WriteBytes(name, input);
        WriteBytes("damaged.bin.kelto-journal", PatternBytes(300, 7));  // Kelto's own name and mode, no record
        ASSERT_EQ(chmod("damaged.bin.kelto-journal", 0600), 0);
        ASSERT_EQ(symlink("notes.txt", "linked.bin.kelto-journal"), 0);
        ASSERT_EQ(mkdir("sub", 0700), 0);
        ASSERT_EQ(mkdir("locked", 0700), 0);
        WriteBytes("locked/in.bin", input);
        ASSERT_EQ(chmod("locked", 0500), 0);
        WriteBytes("out.bin", earlier);
        WriteBytes("shared.bin", earlier);
        ASSERT_EQ(chmod("shared.bin", 0666), 0);
        struct Case {
            const char* what;
            const char* input;
            const char* output;
            int mode;
            const char* start;
            const char* length;
            bool noClobber;
            Ids told;
        };
        const Case cases[] = {
            {"start beyond the end", "in.bin", "out.bin", kModeCopy, "99999", "16", false, {IDS_START_BEYOND_END}},
            {"a Cut from the end", "in.bin", "out.bin", kModeCut, "12800", "1", false, {IDS_START_BEYOND_END}},
            {"a Cut of a device", "/dev/zero", "out.bin", kModeCut, "0", "16", false, {IDS_OPEN_INPUT_FAILED}},
            {"a Cut of a folder", "sub", "out.bin", kModeCut, "0", "16", false, {IDS_OPEN_INPUT_FAILED}},
            {"a short Cut beside a journal name taken", "linked.bin", "out.bin", kModeCut, "100", "50", false,
             {IDS_JOURNAL_UNTRUSTED, IDS_CUT_JOURNAL_NAME_TAKEN}},
            {"a short Cut in a folder that is not writable", "locked/in.bin", "out.bin", kModeCut, "100", "50", false,
             {IDS_CUT_NEEDS_JOURNAL}},
            {"a Cut into an output others may write", "in.bin", "shared.bin", kModeCut, "12000", "800", false,
             {IDS_CUT_INTO_SHARED_OUTPUT}},
            {"a journal that does not match", "damaged.bin", "out.bin", kModeCopy, "0", "16", false,
             {IDS_JOURNAL_MISMATCH}},
            {"an output kept by --no-clobber", "in.bin", "out.bin", kModeCopy, "16abc", "16", true,
             {IDS_OUTPUT_EXISTS_KEPT}},
            {"a range no disk holds", "missing.bin", "out.bin", kModeCopy, "1x", "0x7000000000000000", false,
             {IDS_NO_SPACE_ON_TARGET}},
        };
        for (const Case& c : cases) {
            Fill(c.input, c.output, c.mode, c.start, c.length, kEndOffset);
            target.noClobber = c.noClobber;
            std::vector<UINT> asked;
            const ExtractOutcome outcome = ExtractRange(request, target, NoProgress(), [&](const ExtractMessage& question) {
                asked.push_back(question.stringId);
                return true;
            });
            told = outcome.messages;
            EXPECT_TRUE(asked.empty()) << c.what << ": asked " << asked.front();
            EXPECT_EQ(MessageIds(), c.told) << c.what;
            EXPECT_EQ(outcome.result, ExtractResult::Refused) << c.what;
            EXPECT_EQ(ReadBytes(c.output), earlier) << c.what;
        }
        // The Cut of a device says why, as the command would.
        Fill("/dev/zero", "out.bin", kModeCut, "0", "16", kEndOffset);
        target.noClobber = false;
        const ExtractOutcome device = ExtractRange(request, target);
        ASSERT_EQ(device.messages.size(), 1u);
        EXPECT_EQ(device.messages[0].kind, MessageKind::Failure);
        EXPECT_EQ(device.failedFile, ExtractFile::Input);
        EXPECT_EQ(device.systemError, EINVAL);
        for (const char* name : {"in.bin", "linked.bin", "damaged.bin", "locked/in.bin"}) {
            EXPECT_EQ(ReadBytes(name), input) << name;
        }
        EXPECT_FALSE(Exists("in.bin.kelto-journal"));

        // A range past the end is shortened, not refused: the question comes, and after Yes the
        // range is written up to the end, with the warning.
        Fill("in.bin", "out.bin", kModeCopy, "12000", "99999", kEndOffset);
        std::vector<UINT> asked;
        const ExtractOutcome shortened = ExtractRange(request, target, NoProgress(), [&](const ExtractMessage& question) {
            asked.push_back(question.stringId);
            return true;
        });
        told = shortened.messages;
        EXPECT_EQ(asked, Ids{IDS_REPLACE_OUTPUT});
        EXPECT_EQ(MessageIds(), (Ids{IDS_RANGE_BEYOND_END, IDS_COPY_SUCCEEDED}));
        EXPECT_EQ(ReadBytes("out.bin"), Slice(input, 12000, 800));
        chmod("locked", 0700);
    });
}

// After the question to complete an interrupted Cut, the tests see the file as its completion
// leaves it: a start within the file as it stands, but beyond its end once cut, is refused
// before the output's question.
TEST_F(ValidateRange, AfterTheCompletionsQuestionTheFileIsSeenAsCompleted) {
    const Bytes input = PatternBytes(100000);
    WriteBytes("in.bin", input);
    WriteBytes("out.bin", PatternBytes(10, 3));
    // A Cut of 500 bytes from 1000 that a crash stopped before its first stretch: its journal's
    // Start record, the file still whole. Completed, the file has 99,500 bytes.
    {
        const HANDLE file = CreateFileA("in.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CutJournal journal;
        ASSERT_TRUE(journal.Create(folder / "in.bin", file, 1000, 500, 100000, 1000));
        CloseHandle(file);
    }
    ASSERT_EQ(CheckCutJournal(folder / "in.bin").finding, JournalFinding::Interrupted);
    request = RangeRequest{"in.bin", "out.bin", kModeCopy, "99500", "10", kEndOffset};
    const RangeValidation first = ValidateRangeRequest(request);
    ASSERT_TRUE(first.AsksQuestion());
    EXPECT_EQ(first.message->stringId, static_cast<UINT>(IDS_COMPLETE_INTERRUPTED_CUT));
    const RangeValidation after = ValidateRangeRequest(request, OutputTarget(), {*first.message});
    ASSERT_TRUE(after.message);
    EXPECT_EQ(after.message->stringId, static_cast<UINT>(IDS_START_BEYOND_END));
    // Within the file as cut: the output's question comes next.
    request.m_strStart = "99499";
    const RangeValidation within = ValidateRangeRequest(request, OutputTarget(), {*first.message});
    ASSERT_TRUE(within.AsksQuestion());
    EXPECT_EQ(within.message->stringId, static_cast<UINT>(IDS_REPLACE_OUTPUT));
    EXPECT_EQ(ReadBytes("in.bin"), input) << "validation changes no file";
}

TEST_F(ValidateRange, ComputesTheLength) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    const struct {
        const char* start;
        const char* end;
        int endKind;
        LONGLONG expectedStart;
        LONGLONG expectedLength;
    } cases[] = {
        {"0x10", "0x1F", kEndAddress, 16, 16},
        {"100", "100", kEndAddress, 100, 1},
        {"100", "10", kEndOffset, 100, 10},
        {"100", "5", kEndOffset, 100, 5},  // an offset smaller than the start is fine
        {"0X0a", "12abc", kEndAddress, 10, 3},
        {" 7", "+9", kEndAddress, 7, 3},
    };
    for (const auto& c : cases) {
        // The questions about "12abc" and "+9" are answered Yes.
        request = RangeRequest{"in.bin", "sub/out.bin", kModeCut, c.start, c.end, c.endKind};
        std::vector<ExtractMessage> answered;
        RangeValidation result = ValidateRangeRequest(request);
        for (int i = 0; i < 2 && result.AsksQuestion(); ++i) {
            answered.push_back(*result.message);
            result = ValidateRangeRequest(request, OutputTarget(), answered);
        }
        const std::optional<ValidatedRange>& range = result.range;
        ASSERT_TRUE(range) << c.start << " " << c.end;
        EXPECT_EQ(range->start, c.expectedStart);
        EXPECT_EQ(range->length, c.expectedLength);
        EXPECT_EQ(range->mode, kModeCut);
        EXPECT_EQ(range->inputPath, folder.Path() + "/in.bin");
        EXPECT_EQ(range->outputPath, "sub/out.bin");
    }
}

TEST_F(ValidateRange, CompletesBareNamesAndShowsThemEvenWhenALaterTestRefuses) {
    EXPECT_FALSE(Validate("in.bin", "out.bin", "nonsense", "1"));
    EXPECT_EQ(MessageIds(), Ids{104});
    EXPECT_EQ(validation.inputPath, folder / "in.bin");
    EXPECT_EQ(validation.outputPath, folder / "out.bin");
    // Before the names are completed, a refusal gives them back as they were.
    EXPECT_FALSE(Validate("in.bin", "out.bin", "", "1"));
    EXPECT_EQ(validation.inputPath, "in.bin");
    EXPECT_EQ(validation.outputPath, "out.bin");

    const auto range = Validate("sub/in.bin", folder / "out.bin", "0", "1");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->inputPath, "sub/in.bin");
    EXPECT_EQ(range->outputPath, folder / "out.bin");
    EXPECT_EQ(validation.inputPath, "sub/in.bin");
}

TEST_F(ValidateRange, NamesThatDifferOnlyInCaseAreTwoFiles) {
    const Bytes input = PatternBytes(64);
    WriteBytes("a.bin", input);
    Run("a.bin", "A.bin", kModeCopy, "16", "31");
    EXPECT_EQ(MessageIds(), Ids{115});
    EXPECT_EQ(ReadBytes("A.bin"), Slice(input, 16, 16));
    EXPECT_EQ(ReadBytes("a.bin"), input);

    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_TRUE(Validate("\xC3\x89t\xC3\xA9.bin", "\xC3\xA9T\xC3\x89.bin", "0", "1"));
    EXPECT_FALSE(Validate("\xC3\x89t\xC3\xA9.bin", "\xC3\x89t\xC3\xA9.bin", "0", "1"));
    std::setlocale(LC_CTYPE, previous.c_str());
    EXPECT_EQ(MessageIds(), Ids{117});
}

// The free space is asked of the place the output lands on; an output that cannot be made
// there is refused when it is created (112), and nothing is written.
TEST_F(ValidateRange, OutputsThatCannotBeMadeEndInTheOpenFailure) {
    WriteBytes("in.bin", PatternBytes(64));
    const std::string tooLong = folder / (std::string(300, 'n') + "/out.bin");
    for (const std::string& output :
         {folder / "no-such-folder/out.bin", std::string("no-such-folder/deeper/out.bin"), tooLong}) {
        Run("in.bin", output, kModeCopy, "0", "15");
        EXPECT_EQ(MessageIds(), Ids{112}) << output;
        EXPECT_EQ(told.at(0).kind, MessageKind::Failure);
        EXPECT_EQ(told.at(0).failedFile, ExtractFile::Output);
    }
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 2u) << "only in.bin and tmp";
}

TEST_F(ValidateRange, AnOpenDescriptorsPathIsWrittenAsAnyFile) {
    const Bytes input = PatternBytes(64);
    WriteBytes("in.bin", input);
    const int descriptor = open((folder / "target.bin").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    const std::string output = "/proc/self/fd/" + std::to_string(descriptor);
    Run("in.bin", output, kModeCopy, "8", "0x17");
    close(descriptor);
    EXPECT_EQ(MessageIds(), Ids{115});
    EXPECT_EQ(ReadBytes(folder / "target.bin"), Slice(input, 8, 16));
}

// One file under two names is the same file; two names of files that do not exist yet are
// compared as text only (the input's open then fails).
TEST_F(ValidateRange, SameFileSpelledDifferentlyIsRefusedWith117) {
    const auto range = Validate("a.bin", folder / "a.bin", "0", "1");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->inputPath, range->outputPath);

    WriteBytes("a.bin", PatternBytes(64));
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(link("a.bin", "hard.bin"), 0);
    ASSERT_EQ(symlink("a.bin", "soft.bin"), 0);
    for (const std::string& output : {folder / "a.bin", std::string("./a.bin"), std::string("sub/../a.bin"),
                                     std::string("hard.bin"), std::string("soft.bin")}) {
        EXPECT_FALSE(Validate("a.bin", output, "0", "1", kEndAddress, kModeCut)) << output;
        EXPECT_EQ(MessageIds(), Ids{IDS_SAME_FILE}) << output;
    }
}

// The free space asked for is what will be written: a length past the input's end counts only
// up to it.
TEST_F(ValidateRange, FreeSpaceIsAskedForTheBytesThatWillBeWritten) {
    WriteBytes("in.bin", PatternBytes(0x1000));
    EXPECT_TRUE(Validate("in.bin", "out.bin", "0x600", "999999999999999999", kEndOffset));
    EXPECT_TRUE(told.empty());
    // An input whose size cannot be read counts the whole length.
    EXPECT_FALSE(Validate("missing.bin", "out.bin", "0x600", "999999999999999999", kEndOffset));
    EXPECT_EQ(MessageIds(), Ids{IDS_NO_SPACE_ON_TARGET});
}

TEST_F(ValidateRange, NetworkOutputSkipsTheFreeSpaceTest) {
    const auto range = Validate("in.bin", "//server/share/out.bin", "0", "0x7000000000000000", kEndOffset);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->outputPath, "//server/share/out.bin");  // not completed either
}

TEST(HasEnoughFreeSpace, EqualCountsPassAndFailedQueriesRefuse) {
    // /proc reports exactly 0 free bytes: a fixed point for the boundary.
    EXPECT_TRUE(HasEnoughFreeSpace("/proc", 0));
    EXPECT_FALSE(HasEnoughFreeSpace("/proc", 1));
    EXPECT_FALSE(HasEnoughFreeSpace("/kelto-no-such-folder/", 0));
    EXPECT_TRUE(HasEnoughFreeSpace("", 1));
}

}  // namespace
