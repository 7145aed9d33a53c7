// What the walks of one format have read of the file: for each byte, how many candidates of the
// format walked it. The scanner keeps one ledger a format and lets no byte be walked by more than
// kMostWalks of them, so that a crafted file whose candidates all run to its end (chained gzip
// headers, PNG chunks that claim 2 GiB, GIF sub-blocks through the next header) costs a bounded
// number of passes over each byte instead of one pass a candidate.
#pragma once

#include <map>
#include <vector>

#include "Win32Types.h"

class WalkLedger {
public:
    // More than any real nesting of a format in itself (a gzip stored in a gzip stored in a
    // tar ...), few enough that a crafted file costs a small multiple of reading it.
    static constexpr int kMostWalks = 16;
    // The most steps the ledger holds (a few megabytes). Walks that read many scattered ranges
    // ahead of the scan (the headers of a tar of a million members) would make more: the ledger
    // then joins neighbouring steps, each pair taking the larger count, so that it counts some
    // bytes between them as walked that were not. It only ever counts more walks than there
    // were, never fewer: the bound on the work holds, and a candidate among those bytes is at
    // worst given a budget, or given up where kMostWalks walks passed close by.
    static constexpr std::size_t kMostSteps = 1 << 16;

    // How many of the `count` bytes at `offset` a new walk may read: those before the first byte
    // that kMostWalks walks have read already.
    LONGLONG Allowed(LONGLONG offset, LONGLONG count) const;

    // How many walks read the byte at `offset`.
    int WalksAt(LONGLONG offset) const;

    // Adds one walk that read the ranges [first, second) of `ranges` (in any order, overlapping).
    void Add(std::vector<std::pair<LONGLONG, LONGLONG>> ranges);

    // Forgets what lies before `position`: no walk starts there any more.
    void ForgetBefore(LONGLONG position);

    // The number of places where the count changes: what the ledger holds.
    std::size_t Steps() const { return m_steps.size(); }

private:
    // The count of walks from each key up to the next one; none before the first key and from a
    // key of count 0.
    std::map<LONGLONG, int> m_steps;
    void Increment(LONGLONG from, LONGLONG to);
    std::map<LONGLONG, int>::iterator Split(LONGLONG at);
    void JoinNeighbours();
};
