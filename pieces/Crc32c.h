// CRC-32C (Castagnoli), the checksum of ext4's metadata, btrfs and xfs.
#pragma once

#include <cstddef>
#include <cstdint>

// The standard CRC-32C of `count` bytes (initial value and final xor all ones), continued from
// `crc` (the result over the bytes before them; 0 to begin).
std::uint32_t Crc32c(const void* bytes, std::size_t count, std::uint32_t crc = 0);
