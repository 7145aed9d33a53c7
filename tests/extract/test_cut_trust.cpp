// What Proceed and the completion make of the file at a journal's name when it is not Kelto's own
// (a journal that others may write, a link, a FIFO), of records whose fields claim more than a
// Cut writes, and of a stop asked for while an interrupted Cut is completed. The user's file lies
// in a folder that anyone may write in, without the sticky bit. kelto-cli's side of the same,
// another user's journal among them, is in tests/cli/test_cli_trust.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CutJournal.h"
#include "CutRecovery.h"
#include "ExtractFixture.h"
#include "FileRanges.h"
#include "Resource.h"

namespace {

using namespace testsupport;

// The kind, owner, mode and inode at a name, not followed, and the bytes of the regular file it
// is or points to: what must be the same after a command. A FIFO is never opened.
struct NameState {
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    ino_t inode = 0;
    Bytes bytes;
    bool operator==(const NameState& other) const {
        return exists == other.exists && mode == other.mode && owner == other.owner && inode == other.inode &&
               bytes == other.bytes;
    }
};

NameState StateOf(const std::string& path) {
    NameState state;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return state;
    state = NameState{true, info.st_mode, info.st_uid, info.st_ino, {}};
    struct stat followed;
    if (stat(path.c_str(), &followed) == 0 && S_ISREG(followed.st_mode)) state.bytes = ReadBytes(path);
    return state;
}

class CutTrustTest : public ExtractFixture {
protected:
    void SetUp() override {
        ExtractFixture::SetUp();
        ASSERT_EQ(mkdir(Shared().c_str(), 0700), 0);
        ASSERT_EQ(chmod(Shared().c_str(), 0777), 0);
    }

    std::string Shared() const { return folder / "shared"; }
    std::string In() const { return Shared() + "/in.bin"; }
    std::string Journal() const { return CutJournalPath(In()); }

    // The user's file, mode 0600.
    void MakeInput(std::size_t size) {
        original = RandomBytes(size, static_cast<unsigned>(size));
        PutBack();
    }
    void PutBack() {
        WriteBytes(In(), original);
        chmod(In().c_str(), 0600);
    }

    // The journal of a Cut of [start, start + length) of the input, as Kelto writes it:
    // interrupted in its first stretch, or with `moved` false, before it.
    void ForgeInterruptedJournal(JournalLayout layout, LONGLONG start, LONGLONG length, LONGLONG stretch,
                                 bool moved = true) {
        const int input = open(In().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(input, 0);
        const auto size = static_cast<LONGLONG>(original.size());
        {
            CutJournal journal;
            ASSERT_TRUE(journal.Create(In(), input, start, length, size, stretch, layout)) << std::strerror(errno);
            const LONGLONG count = std::min(stretch, size - start - length);
            if (moved) {
                ASSERT_TRUE(journal.Record(JournalStep::Forward, start + length, start, count, count, size));
            }
        }
        close(input);
        ASSERT_EQ(CheckCutJournal(In()).finding, JournalFinding::Interrupted)
            << "the forged journal would be completed";
    }
};

// The dialog asks to complete only a journal of Kelto's own (178): for anything else at the
// name, Proceed asks nothing, names it (185) and copies; answered Yes to everything, it still
// leaves the user's file and the file at the journal's name as they were.
TEST_F(CutTrustTest, ProceedNeverOffersToCompleteAJournalThatIsNotKeltosOwn) {
    MakeInput(200000);
    const struct {
        const char* what;
        const char* reason;
        std::function<void()> make;
    } plants[] = {
        {"the user's own journal, mode 0666", "a file that others may write, mode 0666",
         [&] {
             ForgeInterruptedJournal(JournalLayout::Blocks, 300, 1000, 64 << 10);
             ASSERT_EQ(chmod(Journal().c_str(), 0666), 0);
         }},
        {"a link to the user's own journal", "a symbolic link",
         [&] {
             ForgeInterruptedJournal(JournalLayout::First, 300, 1000, 64 << 10);
             ASSERT_EQ(rename(Journal().c_str(), (Shared() + "/saved").c_str()), 0);
             ASSERT_EQ(symlink("saved", Journal().c_str()), 0);
         }},
        {"a FIFO", "a FIFO", [&] { ASSERT_EQ(mkfifo(Journal().c_str(), 0600), 0); }},
    };
    const std::string copy = Shared() + "/copy.bin";
    for (const auto& plant : plants) {
        PutBack();
        unlink(Journal().c_str());
        unlink(copy.c_str());
        plant.make();
        ASSERT_FALSE(HasFatalFailure()) << plant.what;
        const NameState planted = StateOf(Journal());
        const NameState saved = StateOf(Shared() + "/saved");
        const ExtractMessage untrusted{IDS_JOURNAL_UNTRUSTED, {In(), Journal(), plant.reason}, MessageKind::Warning};
        RunInChild([&] {
            const CutJournalCheck check = CheckCutJournal(In());
            EXPECT_EQ(check.finding, JournalFinding::Untrusted) << plant.what;
            EXPECT_EQ(check.messages, std::vector<ExtractMessage>{untrusted}) << plant.what;

            Fill(In(), copy, kModeCopy, "300", "1000", kEndOffset);
            std::vector<UINT> asked;
            const ExtractOutcome outcome = ExtractRange(request, target, NoProgress(), [&](const ExtractMessage& q) {
                asked.push_back(q.stringId);
                return true;
            });
            EXPECT_TRUE(asked.empty()) << plant.what << ": asked " << asked.front();
            told = outcome.messages;
            EXPECT_EQ(MessageIds(), (Ids{IDS_JOURNAL_UNTRUSTED, IDS_COPY_SUCCEEDED})) << plant.what;
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.front(), untrusted) << plant.what;

            const CutRecovery recovery = RecoverInterruptedCut(In());
            EXPECT_EQ(recovery.result, CutRecoveryResult::Untrusted) << plant.what;
            EXPECT_FALSE(recovery.StopsTheCommand()) << plant.what;
            EXPECT_EQ(recovery.messages, std::vector<ExtractMessage>{untrusted}) << plant.what;
        }, 5);
        EXPECT_EQ(ReadBytes(In()), original) << plant.what << ": the user's file changed";
        EXPECT_EQ(ReadBytes(copy), Slice(original, 300, 1000)) << plant.what;
        EXPECT_TRUE(StateOf(Journal()) == planted) << plant.what << ": what lies at the journal's name changed";
        EXPECT_TRUE(StateOf(Shared() + "/saved") == saved) << plant.what << ": the link's target changed";
        unlink((Shared() + "/saved").c_str());
    }
}

// Records the progress of a completion and asks it to stop at the `nth` update; counts the bytes
// written into the input from then on.
class StopAtUpdate : public IExtractProgress {
public:
    explicit StopAtUpdate(int nth) : m_nth(nth) {}
    void Update(const ExtractProgressState&) override { ++m_updates; }
    bool StopRequested() override {
        asked = asked || m_updates >= m_nth;
        return asked;
    }
    bool asked = false;

private:
    int m_nth;
    int m_updates = 0;
};

// A stretch of two bytes (the least a record may claim for a range of one byte): the completion
// stops within the stretch it was in when the stop was asked for, flushed, with the journal kept
// and matching the file (195); the next completion ends the Cut exactly. Proceed, which asked to
// complete it first, then does not copy.
TEST_F(CutTrustTest, ACompletionAskedToStopEndsWithinItsStretchAndTheNextOneCompletesTheCut) {
    constexpr std::size_t kStart = 500;
    constexpr std::size_t kLength = 1;
    MakeInput(kStart + kLength + 2048);
    const Bytes cut = WithoutRange(kStart, kLength);
    for (const JournalLayout layout : {JournalLayout::Blocks, JournalLayout::First}) {
        const char* what = layout == JournalLayout::Blocks ? "blocks" : "first layout";
        PutBack();
        ForgeInterruptedJournal(layout, kStart, kLength, 2, false);
        ASSERT_FALSE(HasFatalFailure()) << what;
        const int input = open(In().c_str(), O_RDONLY | O_CLOEXEC);
        struct stat inputInfo;
        ASSERT_EQ(fstat(input, &inputInfo), 0);
        close(input);

        StopAtUpdate progress(20);
        LONGLONG writtenAfterStop = 0;
        const FileEventHook previous = SetFileEventHook([&](const FileEvent& event) {
            struct stat info;
            if (!progress.asked || (event.step != FileStep::Write && event.step != FileStep::CopyRange) ||
                fstat(event.file, &info) != 0 || info.st_ino != inputInfo.st_ino) {
                return;
            }
            writtenAfterStop += event.count;
        });
        const CutRecovery stopped = RecoverInterruptedCut(In(), progress);
        SetFileEventHook(previous);
        EXPECT_EQ(stopped.result, CutRecoveryResult::Stopped) << what;
        EXPECT_TRUE(stopped.StopsTheCommand()) << what;
        ASSERT_FALSE(stopped.messages.empty()) << what;
        EXPECT_EQ(stopped.messages.back(),
                  (ExtractMessage{IDS_RECOVERY_STOPPED, {In(), Journal()}, MessageKind::Warning}))
            << what;
        EXPECT_LE(writtenAfterStop, 2) << what << ": more than its stretch was written after the stop";
        EXPECT_EQ(CheckCutJournal(In()).finding, JournalFinding::Interrupted) << what;
        EXPECT_NE(ReadBytes(In()), cut) << what << ": the Cut was not stopped";

        // Proceed on the file: Yes to the completion, stopped again: the copy does not run.
        const std::string copy = Shared() + "/copy.bin";
        Fill(In(), copy, kModeCopy, "0", "100", kEndOffset);
        StopAtUpdate again(20);
        const ExtractOutcome outcome =
            ExtractRange(request, target, again, [](const ExtractMessage&) { return true; });
        told = outcome.messages;
        EXPECT_NE(outcome.result, ExtractResult::Succeeded) << what;
        ASSERT_FALSE(told.empty()) << what;
        EXPECT_EQ(told.back().stringId, static_cast<UINT>(IDS_RECOVERY_STOPPED)) << what;
        EXPECT_FALSE(Exists(copy)) << what;

        const CutRecovery completed = RecoverInterruptedCut(In());
        EXPECT_EQ(completed.result, CutRecoveryResult::Completed) << what;
        EXPECT_EQ(ReadBytes(In()), cut) << what;
        EXPECT_FALSE(Exists(Journal())) << what;
    }
}

// A record is bounded before anything is allocated for it: a file that claims a gigabyte or more
// for its stretch or its bytes is never read beyond its own size, and is no record; a record
// whose fields disagree with its range, whole and with its checksum right, is no record either
// (the one before it wins).
TEST_F(CutTrustTest, ARecordIsBoundedBeforeAnythingIsAllocatedForIt) {
    constexpr std::uint64_t kFirstMagic = 0x314C4E524A54434BULL;
    constexpr std::uint64_t kSecondMagic = 0x324C4E524A54434BULL;
    const struct {
        const char* what;
        std::uint64_t magic;
        std::vector<std::pair<int, std::uint64_t>> fields;
        std::size_t size;
    } claims[] = {
        {"first layout: a gigabyte's stretch and count", kFirstMagic, {{2, 2}, {7, 1ULL << 30}, {10, 1ULL << 30}}, 128},
        {"first layout: the largest numbers", kFirstMagic, {{2, 2}, {7, ~0ULL}, {10, ~0ULL}, {11, ~0ULL}}, 4096},
        {"first layout: a stretch just above the largest", kFirstMagic,
         {{2, 2}, {4, 100 << 20}, {6, 100}, {7, (16 << 20) + 1}, {9, 0}, {8, 100}, {10, (16 << 20) + 1},
          {11, (16 << 20) + 1}},
         4096},
        {"second layout: its header's first half", kSecondMagic, {{2, 2}, {11, 1ULL << 30}, {12, 1ULL << 30}}, 128},
        {"second layout: slot and image of a gigabyte", kSecondMagic,
         {{2, 2}, {8, 1ULL << 40}, {10, 1000}, {11, 1ULL << 30}, {12, 1ULL << 30}, {13, 4096}, {16, 1ULL << 30},
          {17, 1ULL << 30}, {19, 1ULL << 31}},
         8192},
    };
    for (const auto& claim : claims) {
        std::vector<std::uint64_t> words(claim.size / sizeof(std::uint64_t), 0);
        words[0] = claim.magic;
        for (const auto& field : claim.fields) words[static_cast<std::size_t>(field.first)] = field.second;
        LONGLONG largest = 0;
        const auto size = static_cast<LONGLONG>(claim.size);
        const JournalContents contents = ReadJournalFrom(
            [&](void* buffer, LONGLONG count, LONGLONG offset) -> LONGLONG {
                largest = std::max(largest, count);
                if (offset < 0 || offset > size) return -1;
                const LONGLONG available = std::min(count, size - offset);
                std::memcpy(buffer, reinterpret_cast<const unsigned char*>(words.data()) + offset,
                            static_cast<std::size_t>(available));
                return available;
            },
            size);
        EXPECT_FALSE(contents.newest) << claim.what;
        EXPECT_FALSE(contents.blank) << claim.what;
        EXPECT_LE(largest, size) << claim.what << ": asked for more than the file holds";
    }

    // A journal of the Cut's own (Start, then a stretch), its second record forged: changed and
    // encoded again with a right checksum.
    MakeInput(300000);
    const auto changes = std::vector<std::pair<const char*, std::function<void(JournalRecord&)>>>{
        {"a count beyond the stretch", [](JournalRecord& r) { r.count = r.stretch + 1; }},
        {"a destination that is not the start plus what moved", [](JournalRecord& r) { r.to += 1; }},
        {"a source that is not the destination plus the length", [](JournalRecord& r) { r.from += 4096; }},
        {"more moved than the tail holds", [](JournalRecord& r) { r.movedAfter = r.sizeBefore; }},
        {"a range as long as the stretch", [](JournalRecord& r) { r.length = r.stretch; }},
        {"a stretch above the largest", [](JournalRecord& r) { r.stretch = kMostJournalStretch + 1; }},
        {"an unknown step", [](JournalRecord& r) { r.step = static_cast<JournalStep>(9); }},
    };
    for (const JournalLayout layout : {JournalLayout::Blocks, JournalLayout::First}) {
        unlink(Journal().c_str());
        ForgeInterruptedJournal(layout, 300, 1000, 64 << 10);
        ASSERT_FALSE(HasFatalFailure());
        const Bytes whole = ReadBytes(Journal());
        JournalRecord second;
        {
            const JournalFile file = JournalFile::Open(Journal(), geteuid(), false);
            const std::optional<JournalRecord> newest = ReadJournal(file.file).newest;
            ASSERT_TRUE(newest);
            ASSERT_EQ(newest->sequence, 1u);
            second = *newest;
        }
        for (const auto& change : changes) {
            const std::string what = std::string(layout == JournalLayout::Blocks ? "blocks: " : "first layout: ") +
                                     change.first;
            JournalRecord forged = second;
            change.second(forged);
            Bytes journal = whole;
            const Bytes slot = EncodeJournalRecord(forged);
            const auto offset =
                static_cast<std::size_t>(JournalSlotOffset(second, static_cast<LONGLONG>(whole.size())));
            ASSERT_LE(offset + slot.size(), journal.size()) << what;
            std::copy(slot.begin(), slot.end(), journal.begin() + static_cast<std::ptrdiff_t>(offset));
            WriteBytes(Journal(), journal);
            const JournalFile file = JournalFile::Open(Journal(), geteuid(), false);
            ASSERT_EQ(file.trust, JournalTrust::Trusted) << what;
            const std::optional<JournalRecord> newest = ReadJournal(file.file).newest;
            ASSERT_TRUE(newest) << what << ": the Start record was lost";
            EXPECT_EQ(newest->sequence, 0u) << what << ": the forged record was believed";
        }
    }
}

}  // namespace
