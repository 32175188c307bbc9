// Save slot files: "SAVE" + the slot number (two digits at least) + ".CRV" in the save folder.
//
// A slot file is an optional PNG stream (signature to IEND, 8-bit RGB) of the thumbnail, then the
// save body scrambled: the byte at body offset i is XORed with (uint8)(i mod kSlotScrambleModulus).
// Nothing marks the thumbnail; readers find it by its content (FindSlotBody), so a file loads
// whatever the thumbnail settings are now.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/tstring.h"

class TDIBSurface;

// Fixed for good: files scrambled with another value cannot be read.
constexpr size_t kSlotScrambleModulus = 251;

// Save folder + "SAVE" + "0" below 10 + the number in decimal + ".CRV".
TString SlotFilePath(int32_t slot);

// XORs bytes that start at body offset `offset`; applied twice it gives the bytes back.
void ScrambleSlotBody(uint8_t* bytes, size_t size, size_t offset = 0);

// Where the body of a slot file starts: after the IEND chunk when the bytes begin with a PNG
// signature (each chunk's length checked against the bytes), else at 0. False when a chunk runs
// past the end or no IEND comes.
bool FindSlotBody(const uint8_t* bytes, size_t size, size_t& bodyOffset);

enum class SlotWrite {
  kWritten,
  kOpenFailed,       // no temporary file could be made in the save folder
  kThumbnailFailed,  // the thumbnail could not be encoded
  kWriteFailed,      // a later step (write, flush, sync, close, rename) failed
};
// Replaces the slot file atomically with the thumbnail's PNG (when it has a size) and the
// scrambled body; on any failure the old file stays as it was.
SlotWrite WriteSlotFile(const TString& path, const TDIBSurface* thumbnail, const std::vector<uint8_t>& body,
                        bool syncToDisk = true);

enum class SlotRead {
  kRead,
  kMissing,       // no such file
  kOpenFailed,    // the name exists but cannot be opened as a file
  kReadFailed,    // a read failed, or the file is too large to be a slot file
  kBadThumbnail,  // the thumbnail's chunks run past the end
};
// The whole file, and the body's offset in it (the body still scrambled).
SlotRead ReadSlotFile(const TString& path, std::vector<uint8_t>& bytes, size_t& bodyOffset);
