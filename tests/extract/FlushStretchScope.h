// Test support: the least stretch a Cut moves between two flushes, lowered for a scope so that
// small files move in many stretches.
#pragma once

#include "CutInPlace.h"

namespace testsupport {

class FlushStretchScope {
public:
    explicit FlushStretchScope(LONGLONG bytes) : m_previous(SetCutFlushStretch(bytes)) {}
    ~FlushStretchScope() { SetCutFlushStretch(m_previous); }
    FlushStretchScope(const FlushStretchScope&) = delete;
    FlushStretchScope& operator=(const FlushStretchScope&) = delete;

private:
    LONGLONG m_previous;
};

}  // namespace testsupport
