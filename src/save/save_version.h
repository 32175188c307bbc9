// The 16-byte version field that saved games and the common-data file carry, and that their
// loads compare on all 16 bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

class TString;

constexpr size_t kVersionFieldSize = 16;
using VersionField = std::array<uint8_t, kVersionFieldSize>;

// From the raw bytes of the save data version text: "DEFAULTVERSION" and two zero bytes when it
// is empty, else its first 15 bytes at most and zeros, so the last byte is always zero. The bytes
// are taken as they stand, even when the cut falls inside a Shift-JIS pair.
VersionField MakeVersionField(const TString& versionText);
