// Pack archives: a data file of resources back to back and a list file (the data file's name with
// ".lst" appended) that indexes them by name and type.
#include "base/pack.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"

TPack* gPacks[3] = {nullptr, nullptr, nullptr};

namespace {

constexpr uint32_t kWordKey = uint32_t{kPackIndexKey} * 0x01010101u;
// Offsets and sizes up to this limit also fit a signed 32-bit integer, which GetSize and the fseek
// in Seek rely on.
constexpr uint32_t kLargestEntryEnd = 0x7FFFFFFFu;

// Name bytes are scrambled up to the terminator; a byte equal to the key stays as it is, so that
// no name byte becomes a terminator.
void ScrambleName(char* name) {
  // Running this twice restores the name: a byte could only turn into the key value from 0, which
  // ends the loop, so a key byte met here is one that was left as it was.
  for (size_t i = 0; i < kPackEntryNameSize && name[i] != '\0'; ++i) {
    if (static_cast<uint8_t>(name[i]) != kPackIndexKey) name[i] = static_cast<char>(name[i] ^ kPackIndexKey);
  }
}

void ScrambleContent(uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes[i] ^= kPackContentKey;
}

bool ReadWhole(plat::FileHandle handle, void* buffer, size_t size) {
  return plat::ReadFileHandle(handle, buffer, size) == static_cast<int64_t>(size);
}

bool CanOpen(const TString& name) {
  plat::FileHandle h = plat::OpenFileHandle(name.View());
  plat::CloseFileHandle(h);
  return h != plat::kNoFile;
}

}  // namespace

// ---- reader -------------------------------------------------------------------------------------

TPack::~TPack() {
  // A handle handed over to a streaming channel is no longer recorded here.
  if (stream_) std::fclose(stream_);
  CloseHandle();
}

void TPack::CloseHandle() {
  plat::CloseFileHandle(handle_);
  handle_ = plat::kNoFile;
}

// Takes the name only if both the data file and its list can be opened; otherwise the pack is
// marked invalid and the earlier names stay. The entries are not touched, so LoadList has to
// follow.
bool TPack::SetName(const TString& name) {
  TString list = name.ConcatText(".lst");
  if (name.IsEmpty() || !CanOpen(name) || !CanOpen(list)) {
    valid_ = 0;
    return false;
  }
  dataName_ = name;
  listName_ = list;
  valid_ = 1;
  current_ = -1;
  return true;
}

// Rebuilds the entries and the index from the list. If the list cannot be opened or its header
// read, the earlier entries stay; if reading the records fails, the pack ends up empty.
bool TPack::LoadList() {
  plat::FileHandle list = plat::OpenFileHandle(listName_.View());
  if (list == plat::kNoFile) return false;
  uint8_t header[kPackListHeaderSize];
  int64_t listSize = plat::FileHandleSize(list);
  if (listSize < 0 || !ReadWhole(list, header, sizeof header)) {
    plat::CloseFileHandle(list);
    return false;
  }
  uint32_t count = LoadLE32U(header) ^ kWordKey;
  // The list is untrusted: only the whole records it holds can become entries; the others would
  // stay empty and match nothing anyway.
  auto held = static_cast<uint64_t>(listSize - static_cast<int64_t>(kPackListHeaderSize)) / kPackEntrySize;
  // A count of 10 in a list with room for two and a half records gives n = 2.
  size_t n = static_cast<size_t>(std::min<uint64_t>(count, held));

  // Emptied first, since its keys point into the names that the next line replaces.
  index_.clear();
  entries_.assign(n, TPackEntry{});
  current_ = -1;
  std::vector<uint8_t> records(n * kPackEntrySize);
  int64_t got = plat::ReadFileHandle(list, records.data(), records.size());
  plat::CloseFileHandle(list);
  if (got < 0) {
    entries_.clear();
    entryCount_ = 0;
    return false;
  }
  size_t whole = static_cast<size_t>(got) / kPackEntrySize;
  entries_.resize(whole);
  entryCount_ = static_cast<int32_t>(whole);

  int64_t dataSize = -1;
  plat::FileHandle data = plat::OpenFileHandle(dataName_.View());
  if (data != plat::kNoFile) {
    dataSize = plat::FileHandleSize(data);
    plat::CloseFileHandle(data);
  }
  for (size_t i = 0; i < whole; ++i) {
    const uint8_t* r = &records[i * kPackEntrySize];
    TPackEntry& e = entries_[i];
    e.offset = LoadLE32U(r + kPackEntryOffsetField) ^ kWordKey;
    e.size = LoadLE32U(r + kPackEntrySizeField) ^ kWordKey;
    // A name without a terminator is cut at 63 bytes.
    std::memcpy(e.name, r + kPackEntryNameField, kPackEntryNameSize - 1);
    e.name[kPackEntryNameSize - 1] = '\0';
    ScrambleName(e.name);
    e.type = static_cast<int32_t>(LoadLE32U(r + kPackEntryTypeField));
    // Added in 64 bits, because a 32-bit sum could wrap to a small end and pass the test. An entry
    // reaching past the data file stays listed, but GetSize gives -1 for it and Read refuses it.
    uint64_t end = uint64_t{e.offset} + e.size;
    e.readable = end <= kLargestEntryEnd && dataSize >= 0 && end <= static_cast<uint64_t>(dataSize);
  }
  // Built once the entries stay put, since the keys point into their names.
  index_.reserve(whole);
  for (size_t i = 0; i < whole; ++i) {
    const TPackEntry& e = entries_[i];
    // Of entries with the same name and type the first one wins, as try_emplace leaves an existing
    // key alone. Entries without a name are left out.
    if (e.name[0] != '\0') index_.try_emplace(Key{e.name, e.type}, static_cast<int32_t>(i));
  }
  return true;
}

int32_t TPack::FirstIndex(const TString& upperName, int32_t type) const {
  auto it = index_.find(Key{upperName.View(), type});
  return it == index_.end() ? -1 : it->second;
}

bool TPack::Find(const TString& name, int32_t type) {
  int32_t i = FirstIndex(name.ToUpper(), type);
  if (i < 0) return false;
  current_ = i;
  return true;
}

bool TPack::FindEither(const TString& name, int32_t typeA, int32_t typeB) {
  TString upper = name.ToUpper();
  int32_t a = FirstIndex(upper, typeA);
  int32_t b = FirstIndex(upper, typeB);
  if (a < 0 && b < 0) return false;
  // The entry that comes first in the list wins: with a = 5 and b = 2 it is 2, with a = 5 and b =
  // -1 it is 5.
  current_ = (a < 0 || (b >= 0 && b < a)) ? b : a;
  return true;
}

int32_t TPack::GetSize() const {
  if (current_ < 0) return -1;
  const TPackEntry& e = entries_[static_cast<size_t>(current_)];
  return e.readable ? static_cast<int32_t>(e.size) : -1;
}

int32_t TPack::CurrentType() const { return current_ < 0 ? 0 : entries_[static_cast<size_t>(current_)].type; }

uint32_t TPack::CurrentOffset() const {
  return current_ < 0 ? 0 : entries_[static_cast<size_t>(current_)].offset;
}

// The buffer needs room for GetSize() bytes. Reading through a handle of its own leaves the
// position of an open stream unchanged.
bool TPack::Read(void* buffer) const {
  if (GetSize() < 0) return false;
  const TPackEntry& e = entries_[static_cast<size_t>(current_)];
  plat::FileHandle data = plat::OpenFileHandle(dataName_.View());
  if (data == plat::kNoFile) return false;
  bool ok = plat::SeekFileHandle(data, e.offset) && ReadWhole(data, buffer, e.size);
  plat::CloseFileHandle(data);
  if (ok && e.type == kPackTypeScript) ScrambleContent(static_cast<uint8_t*>(buffer), e.size);
  return ok;
}

// Opens the data file as a handle or as a FILE, closing the other form first. It fails if the same
// form is already open. The kind is recorded even then, and Seek and Close act on it.
bool TPack::Open(uint8_t kind) {
  streamKind_ = kind;
  if (kind == kHandleStream) {
    if (stream_) {
      std::fclose(stream_);
      stream_ = nullptr;
    }
    if (handle_ != plat::kNoFile) return false;
    handle_ = plat::OpenFileHandle(dataName_.View());
    return handle_ != plat::kNoFile;
  }
  // Dropping the handle record here lets the next WAV of this pack open a handle of its own.
  CloseHandle();
  if (stream_) return false;
  stream_ = plat::OpenFile(dataName_.View(), "rb");
  return stream_ != nullptr;
}

bool TPack::Seek() {
  if (GetSize() < 0) return false;
  uint32_t offset = entries_[static_cast<size_t>(current_)].offset;
  if (streamKind_ == kHandleStream) return handle_ != plat::kNoFile && plat::SeekFileHandle(handle_, offset);
  return stream_ && std::fseek(stream_, static_cast<long>(offset), SEEK_SET) == 0;
}

void TPack::Close() {
  if (streamKind_ == kHandleStream) {
    CloseHandle();
  } else if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
}

// The caller owns the handle from here on and has to close it; the pack forgets it, so neither
// Close nor the destructor touches it.
plat::FileHandle TPack::HandOverHandle() {
  plat::FileHandle handle = handle_;
  handle_ = plat::kNoFile;
  return handle;
}

// ---- builder ------------------------------------------------------------------------------------

bool TPackWriter::Create(const TString& fileName) {
  Close();
  data_ = plat::OpenFile(fileName.View(), "wb");
  if (!data_) return false;
  dataName_ = fileName;
  return true;
}

// Has to follow Create, which clears the entries. The count limits how many files AddFile accepts.
void TPackWriter::SetCount(int32_t count) {
  entries_.assign(static_cast<size_t>(std::max(count, 0)), TPackEntry{});
  added_ = 0;
}

uint32_t TPackWriter::AddFile(const TString& path, int32_t type) {
  if (!data_ || added_ >= Count()) return 0;
  TString name = EntryName(path);
  if (name.IsEmpty() || static_cast<size_t>(name.Length()) >= kPackEntryNameSize) return 0;

  plat::FileHandle file = plat::OpenFileHandle(path.View());
  if (file == plat::kNoFile) return 0;
  int64_t size = plat::FileHandleSize(file);
  // The same limit the reader applies: with total_ at 0x7FFFFFF0, a file of 15 bytes still fits
  // and one of 16 does not.
  bool fits = size >= 0 && uint64_t{total_} + static_cast<uint64_t>(size) <= kLargestEntryEnd;
  std::vector<uint8_t> bytes(fits ? static_cast<size_t>(size) : 0);
  bool ok = fits && ReadWhole(file, bytes.data(), bytes.size());
  plat::CloseFileHandle(file);
  if (!ok) return 0;
  if (type == kPackTypeScript) ScrambleContent(bytes.data(), bytes.size());
  if (std::fwrite(bytes.data(), 1, bytes.size(), data_) != bytes.size() || std::fflush(data_) != 0) {
    return 0;
  }

  TPackEntry& e = entries_[static_cast<size_t>(added_++)];
  e.offset = total_;
  e.size = static_cast<uint32_t>(size);
  // Copies no terminator; the length check above leaves room for it and the value-initialised
  // entry supplies it.
  std::memcpy(e.name, name.Text(), static_cast<size_t>(name.Length()));
  e.type = type;
  total_ += e.size;
  return e.size;
}

TString TPackWriter::EntryName(const TString& path) {
  // The separators are searched character-wise, since a trail byte may be 0x5C.
  int32_t slash = std::max(path.ReverseFind("\\"), path.ReverseFind("/"));
  // The position is used as the start of the file name, which suits positions counted from 1 with
  // 0 for none: 4 for snd/A.WAV leaves A.WAV, and the extension is then cut.
  return TString(plat::StripExtension(path.View().substr(static_cast<size_t>(slash))));
}

int32_t TPackWriter::TypeFromName(const TString& name) {
  static constexpr const char* kExtensions[] = {".QSB", ".BMP", ".PNG", ".WAV", ".OGG"};
  for (int32_t i = 0; i < 5; ++i) {
    if (name.Find(kExtensions[i]) != 0) return i + 1;
  }
  return 0;
}

// Needs to run before Close, which clears the name and the entries. Entries not filled by AddFile
// are written too, with an empty name that LoadList keeps out of its index.
bool TPackWriter::WriteList() {
  if (dataName_.IsEmpty()) return false;
  std::vector<uint8_t> list(kPackListHeaderSize + entries_.size() * kPackEntrySize, 0);
  StoreLE32(list.data(), static_cast<uint32_t>(entries_.size()) ^ kWordKey);
  for (size_t i = 0; i < entries_.size(); ++i) {
    uint8_t* r = &list[kPackListHeaderSize + i * kPackEntrySize];
    TPackEntry e = entries_[i];
    StoreLE32(r + kPackEntryOffsetField, e.offset ^ kWordKey);
    StoreLE32(r + kPackEntrySizeField, e.size ^ kWordKey);
    ScrambleName(e.name);
    std::memcpy(r + kPackEntryNameField, e.name, kPackEntryNameSize);
    StoreLE32(r + kPackEntryTypeField, static_cast<uint32_t>(e.type));
  }
  std::FILE* out = plat::OpenFile(dataName_.ConcatText(".lst").View(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(list.data(), 1, list.size(), out) == list.size();
  // fclose comes first in the test so that the file is closed even after a short write, and its
  // own failure counts too.
  return std::fclose(out) == 0 && ok;
}

void TPackWriter::Close() {
  if (data_) std::fclose(data_);
  data_ = nullptr;
  dataName_.Clear();
  entries_.clear();
  added_ = 0;
  total_ = 0;
}
