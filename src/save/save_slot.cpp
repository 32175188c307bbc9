// Save slot files: "SAVE" + the slot number (two digits at least) + ".CRV" in the save folder.
#include "save/save_slot.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/dib_surface.h"
#include "platform/paths.h"
#include "save/save_folder.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// No game state comes near this; a larger file is not read into memory.
constexpr size_t kMaxSlotFileSize = size_t{256} << 20;

// Each byte is widened before its shift; as an int, a first byte of 0x80 or more would overflow at
// << 24.
uint32_t LoadBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// One period of the key, so the pass runs in blocks the compiler vectorises.
constexpr std::array<uint8_t, kSlotScrambleModulus> kScrambleKey = [] {
  std::array<uint8_t, kSlotScrambleModulus> key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  return key;
}();

}  // namespace

TString SlotFilePath(int32_t slot) {
  char name[32];
  // Slot 7 gives SAVE07.CRV and slot 123 gives SAVE123.CRV; 32 bytes hold the longest int32_t.
  std::snprintf(name, sizeof name, "SAVE%s%d.CRV", slot < 10 ? "0" : "", slot);
  return SaveFolder().ConcatText(name);
}

void ScrambleSlotBody(uint8_t* bytes, size_t size, size_t offset) {
  // Offset 500 starts at phase 249: the first run covers two bytes with keys 249 and 250, then the
  // key restarts at 0.
  size_t phase = offset % kSlotScrambleModulus;
  while (size > 0) {
    size_t run = std::min(size, kSlotScrambleModulus - phase);
    const uint8_t* key = kScrambleKey.data() + phase;
    for (size_t i = 0; i < run; ++i) bytes[i] ^= key[i];
    bytes += run;
    size -= run;
    phase = 0;
  }
}

// False may also mean that the caller passed only the start of a file; ReadSlotHead then reads
// more and asks again. The offset stays 0 in that case.
bool FindSlotBody(const uint8_t* bytes, size_t size, size_t& bodyOffset) {
  bodyOffset = 0;
  if (size < sizeof kPngSignature || std::memcmp(bytes, kPngSignature, sizeof kPngSignature) != 0) return true;
  // From here `at` never passes `size`, so the unsigned `size - at` cannot wrap.
  size_t at = sizeof kPngSignature;
  // Each chunk: length (big-endian), type, data, CRC.
  while (size - at >= 12) {
    uint64_t length = LoadBE32(bytes + at);
    // The length is compared with what is left instead of being added to `at` first. With 30 bytes
    // left, a length of 18 fits exactly and 19 fails.
    if (length > 0x7FFFFFFFu || length > size - at - 12) return false;
    bool end = std::memcmp(bytes + at + 4, "IEND", 4) == 0;
    at += 12 + static_cast<size_t>(length);
    if (end) {
      bodyOffset = at;
      return true;
    }
  }
  return false;
}

SlotWrite WriteSlotFile(const TString& path, const TDIBSurface* thumbnail, const std::vector<uint8_t>& body,
                        bool syncToDisk) {
  std::vector<uint8_t> file;
  if (thumbnail && thumbnail->Width() > 0 && thumbnail->Height() > 0) {
    if (!thumbnail->SavePNG(file)) return SlotWrite::kThumbnailFailed;
  }
  // Only the body is scrambled, with the key starting at 0 there. The PNG stays plain because
  // FindSlotBody needs its signature and chunk lengths. Without a thumbnail the offset is 0.
  size_t bodyOffset = file.size();
  file.insert(file.end(), body.begin(), body.end());
  ScrambleSlotBody(file.data() + bodyOffset, body.size());
  plat::FileStep failedAt{};
  std::string error;
  if (plat::ReplaceFile(path.View(), file.data(), file.size(), failedAt, error, syncToDisk)) {
    return SlotWrite::kWritten;
  }
  std::fprintf(stderr, "slot file not written: %s\n", error.c_str());
  return failedAt == plat::FileStep::kCreate ? SlotWrite::kOpenFailed : SlotWrite::kWriteFailed;
}

SlotRead ReadSlotFile(const TString& path, std::vector<uint8_t>& bytes, size_t& bodyOffset) {
  std::string error;
  bodyOffset = 0;
  // One byte above the limit is asked for, so that a file of exactly the limit passes and a larger
  // one shows itself by its size.
  switch (plat::ReadFilePrefix(path.View(), kMaxSlotFileSize + 1, bytes, error)) {
    case plat::ReadOutcome::kRead: break;
    case plat::ReadOutcome::kMissing: return SlotRead::kMissing;
    case plat::ReadOutcome::kOpenFailed: return SlotRead::kOpenFailed;
    case plat::ReadOutcome::kReadFailed: return SlotRead::kReadFailed;
  }
  if (bytes.size() > kMaxSlotFileSize) return SlotRead::kReadFailed;
  return FindSlotBody(bytes.data(), bytes.size(), bodyOffset) ? SlotRead::kRead : SlotRead::kBadThumbnail;
}
