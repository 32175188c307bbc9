// Pack archives: a data file of resources back to back and a list file (the data file's name with
// ".lst" appended) that indexes them by name and type.
//
// List file, little-endian: a uint32 entry count, then 76-byte entries {uint32 offset, uint32 size,
// char[64] name, int32 type}. The count, offsets and sizes are stored XOR the index key repeated
// in all four bytes, and each name byte before the terminator XOR the index key (a byte equal to
// the key is kept as it is). The bytes of type-1 entries in the data file are stored XOR the
// content key. All names are engine paths (see platform/paths.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/tstring.h"
#include "platform/paths.h"

// The index key lies in 0x01..0x1F, a range that no byte of a Shift-JIS file name uses.
inline constexpr uint8_t kPackIndexKey = 0x1B;
inline constexpr uint8_t kPackContentKey = 0xA7;

// Resource types of list entries.
inline constexpr int32_t kPackTypeScript = 1;  // compiled script or script information
inline constexpr int32_t kPackTypeBMP = 2;
inline constexpr int32_t kPackTypePNG = 3;
inline constexpr int32_t kPackTypeWAV = 4;
inline constexpr int32_t kPackTypeOgg = 5;

// The list file's layout.
inline constexpr size_t kPackListHeaderSize = 4;
inline constexpr size_t kPackEntryOffsetField = 0;
inline constexpr size_t kPackEntrySizeField = 4;
inline constexpr size_t kPackEntryNameField = 8;
inline constexpr size_t kPackEntryNameSize = 64;
inline constexpr size_t kPackEntryTypeField = 72;
inline constexpr size_t kPackEntrySize = 76;
static_assert(kPackEntrySizeField == kPackEntryOffsetField + 4);
static_assert(kPackEntryNameField == kPackEntrySizeField + 4);
static_assert(kPackEntryTypeField == kPackEntryNameField + kPackEntryNameSize);
static_assert(kPackEntrySize == kPackEntryTypeField + 4);

// An entry as loaded: de-scrambled, the name always terminated.
struct TPackEntry {
  uint32_t offset = 0;
  uint32_t size = 0;
  char name[kPackEntryNameSize] = {};
  int32_t type = 0;
  // False when the entry reaches beyond the data file or above 2^31-1 bytes: it is never read.
  bool readable = false;
};

class TPack {
 public:
  // Kinds of the kept stream: 1 a file handle, anything else a stdio stream.
  static constexpr uint8_t kHandleStream = 1;
  static constexpr uint8_t kStdioStream = 2;

  TPack() = default;
  explicit TPack(const TString& name) { SetName(name); }
  // An unnamed pack that is not valid, named later with SetName.
  static TPack CreateEmpty() { return TPack(); }
  ~TPack();
  TPack(const TPack&) = delete;
  TPack& operator=(const TPack&) = delete;

  // Valid when both the data file and the list file can be opened for reading; on success the
  // names are stored and the current entry is reset, else the old names stay.
  bool SetName(const TString& name);
  // Reads the list into the entries. False when the list cannot be opened or its count cannot be
  // read; a list that ends early keeps the entries it holds.
  bool LoadList();

  // The first entry in list order of that name (compared upper-cased) and type becomes current;
  // a failed find leaves the current entry unchanged.
  bool Find(const TString& name, int32_t type);
  bool FindEither(const TString& name, int32_t typeA, int32_t typeB);
  // The current entry's size; -1 when there is none or it cannot be read.
  int32_t GetSize() const;
  // Reads the current entry whole into a buffer of at least GetSize() bytes, de-scrambling a
  // script entry. Fails rather than return part of an entry.
  bool Read(void* buffer) const;

  // Opens the kept stream of that kind on the data file. Fails when a stream of that kind is
  // already recorded. A recorded stream of the other kind is dropped (closed unless it was handed
  // over).
  bool Open(uint8_t kind);
  // Moves the kept stream of the recorded kind to the current entry's offset.
  bool Seek();
  // Closes the kept stream of the recorded kind.
  void Close();
  // Gives the kept handle to a streaming channel, which from now on alone closes it; the pack
  // forgets it at once, so that the next WAV opens a handle of its own.
  plat::FileHandle HandOverHandle();

  bool IsValid() const { return valid_ != 0; }
  const TString& DataName() const { return dataName_; }
  const TString& ListName() const { return listName_; }
  int32_t EntryCount() const { return entryCount_; }
  const std::vector<TPackEntry>& Entries() const { return entries_; }
  int32_t CurrentEntry() const { return current_; }
  // The current entry's type and offset; 0 when there is none.
  int32_t CurrentType() const;
  uint32_t CurrentOffset() const;
  uint8_t StreamKind() const { return streamKind_; }
  std::FILE* Stream() const { return stream_; }
  plat::FileHandle Handle() const { return handle_; }

 private:
  // An entry's name (pointing into entries_) and type.
  struct Key {
    std::string_view name;
    int32_t type;
    bool operator==(const Key& other) const { return type == other.type && name == other.name; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<std::string_view>()(k.name) ^ (static_cast<size_t>(static_cast<uint32_t>(k.type)) * 0x9E3779B9u);
    }
  };
  int32_t FirstIndex(const TString& upperName, int32_t type) const;
  void CloseHandle();

  TString dataName_;
  TString listName_;
  uint8_t valid_ = 0;
  uint8_t streamKind_ = 0;
  std::vector<TPackEntry> entries_;
  int32_t entryCount_ = 0;
  std::FILE* stream_ = nullptr;
  plat::FileHandle handle_ = plat::kNoFile;
  int32_t current_ = -1;
  // The first entry of each name and type, so that lookups keep list order without a scan.
  std::unordered_map<Key, int32_t, KeyHash> index_;
};

// The three main packs: scripts, the script information and the images. Made by start-up and
// released at shutdown; null until then.
extern TPack* gPacks[3];

// Writes a pack. Files are added in order; the list always holds exactly the count given to
// SetCount.
class TPackWriter {
 public:
  TPackWriter() = default;
  ~TPackWriter() { Close(); }
  TPackWriter(const TPackWriter&) = delete;
  TPackWriter& operator=(const TPackWriter&) = delete;

  // Creates (or truncates) the data file.
  bool Create(const TString& fileName);
  // Fixes the number of entries; every entry starts empty.
  void SetCount(int32_t count);
  // Appends a file's bytes (scrambled for type 1) and fills the next entry, named by the file's
  // name without folder and extension, in its own case. Returns the number of bytes added; 0 on
  // any failure (no data file, no free entry, a name over 63 bytes, an unreadable file, a pack that
  // would pass 2^31-1 bytes, a failed write), and then no entry is used.
  uint32_t AddFile(const TString& path, int32_t type);
  // The type for a file name by the first of ".QSB", ".BMP", ".PNG", ".WAV", ".OGG" found anywhere
  // in it (case-sensitive); 0 for none.
  static int32_t TypeFromName(const TString& name);
  // The entry name of a file: its name without folder and extension.
  static TString EntryName(const TString& path);
  // Creates (or truncates) the list file and writes the scrambled count and entries.
  bool WriteList();
  void Close();

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  int32_t AddedCount() const { return added_; }
  const TPackEntry& Entry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }

 private:
  TString dataName_;
  std::FILE* data_ = nullptr;
  std::vector<TPackEntry> entries_;
  int32_t added_ = 0;
  uint32_t total_ = 0;
};
