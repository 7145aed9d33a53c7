// The per-format ledger of walked bytes, as a step function over the file's positions.
#include "WalkLedger.h"

#include <algorithm>

LONGLONG WalkLedger::Allowed(LONGLONG offset, LONGLONG count) const {
    auto step = m_steps.upper_bound(offset);
    if (step != m_steps.begin()) {
        auto before = std::prev(step);
        if (before->second >= kMostWalks) return 0;
    }
    const LONGLONG end = offset + count;
    for (; step != m_steps.end() && step->first < end; ++step) {
        if (step->second >= kMostWalks) return step->first - offset;
    }
    return count;
}

int WalkLedger::WalksAt(LONGLONG offset) const {
    auto step = m_steps.upper_bound(offset);
    return step == m_steps.begin() ? 0 : std::prev(step)->second;
}

std::map<LONGLONG, int>::iterator WalkLedger::Split(LONGLONG at) {
    auto step = m_steps.lower_bound(at);
    if (step != m_steps.end() && step->first == at) return step;
    const int count = step == m_steps.begin() ? 0 : std::prev(step)->second;
    return m_steps.emplace_hint(step, at, count);
}

void WalkLedger::Increment(LONGLONG from, LONGLONG to) {
    auto first = Split(from);
    auto last = Split(to);
    for (auto step = first; step != last; ++step) ++step->second;
    // Neighbours of equal count are one step.
    if (first != m_steps.begin() && std::prev(first)->second == first->second) first = m_steps.erase(first);
    if (last != m_steps.begin() && std::prev(last)->second == last->second) m_steps.erase(last);
}

void WalkLedger::Add(std::vector<std::pair<LONGLONG, LONGLONG>> ranges) {
    std::sort(ranges.begin(), ranges.end());
    LONGLONG from = 0, to = -1;
    for (const auto& range : ranges) {
        if (range.second <= range.first) continue;
        if (range.first > to) {
            if (to > from) Increment(from, to);
            from = range.first;
            to = range.second;
        } else {
            to = std::max(to, range.second);
        }
    }
    if (to > from) Increment(from, to);
    if (m_steps.size() > kMostSteps) JoinNeighbours();
}

void WalkLedger::JoinNeighbours() {
    // Every second step joins the one before it: half as many steps, each count the larger of
    // the two, so that no byte counts fewer walks than it had. The last key stays: from it on,
    // no walk read anything.
    for (auto step = m_steps.begin(); step != m_steps.end();) {
        auto next = std::next(step);
        if (next == m_steps.end() || std::next(next) == m_steps.end()) break;
        step->second = std::max(step->second, next->second);
        step = m_steps.erase(next);
    }
    // Neighbours of equal count are one step.
    int count = -1;
    for (auto step = m_steps.begin(); step != m_steps.end();) {
        if (step->second == count) {
            step = m_steps.erase(step);
        } else {
            count = step->second;
            ++step;
        }
    }
}

void WalkLedger::ForgetBefore(LONGLONG position) {
    if (m_steps.empty() || m_steps.begin()->first >= position) return;
    const int count = WalksAt(position);
    m_steps.erase(m_steps.begin(), m_steps.upper_bound(position));
    if (count != 0) m_steps.emplace(position, count);
}
