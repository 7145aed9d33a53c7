// The bytes a hex view shows, read through its source as its paint reads them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>

#include "HexEditBase.h"
#include "TestFiles.h"

inline testsupport::Bytes ShownBytes(const CHexEditBase& view, hexview::HexPos from = 0,
                                     std::size_t count = std::numeric_limits<std::size_t>::max()) {
    if (from >= view.GetLength()) return {};
    const std::size_t n =
        static_cast<std::size_t>(std::min<hexview::HexPos>(count, view.GetLength() - from));
    testsupport::Bytes bytes(n);
    bytes.resize(view.ReadData(from, bytes.data(), n).count);
    return bytes;
}
