// Engine paths and the files behind them.
//
// The engine names files in Windows form: Shift-JIS text, `\` separators (`/` is accepted too),
// any letter case, always starting with the program folder's engine form. The resolver turns such a
// name into a native path: it reads a run of separators as one, as Windows does, converts each
// component to UTF-8 (code page 932), splits only at character boundaries (a trail byte may be
// 0x5C), matches every component case-insensitively (ASCII and full-width Latin letters) against
// cached directory listings, and accepts only regular files for reading. A folder entry whose name
// is not UTF-8 is read as code page 932 bytes, as game folders copied without converting their names
// hold them; an entry named in UTF-8 wins over one in code page 932. A name that does not start
// with the program folder, carries a drive, or climbs above the program folder with `..` is not
// found.
//
// Every file the engine opens is opened through the functions below.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Where the program runs from. `folder` is native and absolute and ends with '/'; `stem` names the
// information file (native, without extension).
struct ProgramLocation {
  std::string folder;
  std::string stem;
};

// Finds the program folder and stem from the command line: the folder of argv[0] as it was started
// (a symlink in a game folder counts as that folder) and the started name less its extension; or,
// with one folder argument, that folder and the stem of the one ".EXE" file in it, else of the one
// ".INF" file, else the started name. False with a message for any other command line.
bool LocateProgram(int argc, const char* const* argv, ProgramLocation& location,
                   std::string& error);
// Makes `location` the base of every engine path. Until it is called, the folder of the running
// executable is used.
void SetProgramLocation(const ProgramLocation& location);
ProgramLocation CurrentProgramLocation();
// Engine forms (Shift-JIS, `\` separators): the folder with its trailing separator, and the stem.
std::string ProgramFolder();
std::string ProgramStem();

// The engine form of a native path: Shift-JIS, `\` separators; a component that is not UTF-8 is
// taken as code page 932 bytes already.
std::string EngineForm(std::string_view nativePath);

// A file name (without folder) less its extension: the part before its last '.', unless there is
// none or it is the first character. Works on UTF-8 and Shift-JIS, where '.' is never a trail byte.
std::string_view StripExtension(std::string_view name);

enum class PathUse {
  kReadFile,   // an existing regular file
  kWriteFile,  // an existing regular file, or a new name in an existing folder
  kFolder,     // an existing folder (a trailing separator is allowed)
};

// The native path of an engine path; false when it is not found (or not allowed).
bool ResolvePath(std::string_view enginePath, PathUse use, std::string& nativePath);

// fopen through the resolver; modes with 'w', 'a' or '+' resolve for writing. Null when not found.
std::FILE* OpenFile(std::string_view enginePath, const char* mode);

// Read-only file handles, kept by packs and handed to streaming sound channels.
using FileHandle = int;
constexpr FileHandle kNoFile = -1;
FileHandle OpenFileHandle(std::string_view enginePath);
void CloseFileHandle(FileHandle handle);
// Bytes read at the handle's position (fewer at the end of the file), -1 on an error.
int64_t ReadFileHandle(FileHandle handle, void* buffer, size_t size);
// Moves the position to `offset` from the start of the file.
bool SeekFileHandle(FileHandle handle, uint64_t offset);
// The file's size, -1 on an error.
int64_t FileHandleSize(FileHandle handle);

// Makes one folder level: the parent of `enginePath` is resolved (case-insensitively) and must
// exist; the last component is made as given. False when the parent is missing, the name is
// taken or the system refuses; `error` then says why.
bool MakeFolder(std::string_view enginePath, std::string& error);

// Replaces a file atomically: the bytes go to a temporary file made exclusively in the target's
// folder, every write is checked, the file is flushed, synced to disk (unless `syncToDisk` is
// false) and closed, then renamed over the target. An existing name that differs only in case is
// the target. On any failure the target is untouched, the temporary file is removed, `failedAt`
// tells the step and `error` the reason.
enum class FileStep { kCreate, kWrite, kFlush, kSync, kClose, kRename, kOpenRead, kRead };
bool ReplaceFile(std::string_view enginePath, const uint8_t* bytes, size_t size, FileStep& failedAt,
                 std::string& error, bool syncToDisk = true);

// Reads at most `maxSize` bytes from the start of a file.
enum class ReadOutcome {
  kRead,        // `bytes` holds the file's first bytes (all of them when it is shorter)
  kMissing,     // no entry of that name, or its folder does not exist
  kOpenFailed,  // the name exists but cannot be opened as a file (a folder, no permission...)
  kReadFailed,  // opened, then a read failed
};
ReadOutcome ReadFilePrefix(std::string_view enginePath, size_t maxSize, std::vector<uint8_t>& bytes,
                           std::string& error);

// Tests make file steps fail: the hook runs before each step of ReplaceFile and ReadFilePrefix
// and returns 0 to let it run, or an errno value that the step then fails with. Null removes it.
using FileFaultHook = int (*)(FileStep step);
void SetFileFaultHook(FileFaultHook hook);

// Drops every cached directory listing (listings also refresh themselves when a folder changes).
void ForgetDirectoryListings();

}  // namespace plat
