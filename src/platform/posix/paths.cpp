// Engine paths and the files behind them.
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/encoding.h"

namespace plat {
namespace {

// A listing may have missed a change made within the same timestamp tick as the folder's last
// modification; until the folder is this much older than the listing, a miss reads it again.
constexpr int64_t kSettleNanoseconds = 2'000'000'000;

// Shift-JIS pairs must be skipped whole when looking for separators, because a trail byte may be
// 0x5C, the backslash: in 83 5C the second byte separates nothing.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// The case-folded form of a UTF-8 name: ASCII and full-width Latin capitals become small letters.
std::string Fold(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<uint8_t>(out[i]);
    // Bytes of longer UTF-8 characters are 0x80 or above, so this test cannot hit the middle of
    // one.
    if (b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b + 32);
    } else if (b == 0xEF && i + 2 < out.size() && static_cast<uint8_t>(out[i + 1]) == 0xBC) {
      // U+FF21..U+FF3A (EF BC A1..BA) fold to U+FF41..U+FF5A (EF BD 81..9A).
      auto c = static_cast<uint8_t>(out[i + 2]);
      if (c >= 0xA1 && c <= 0xBA) {
        out[i + 1] = static_cast<char>(0xBD);
        out[i + 2] = static_cast<char>(c - 0x20);
      }
      // Together with the loop's own step this passes over all three bytes of the character.
      i += 2;
    }
  }
  return out;
}

// Maps each folded name to the real spellings that share it, since a case-sensitive folder can
// hold both Save and save.
struct Listing {
  int64_t modified = 0;  // the folder's modification time when read
  bool settled = false;
  // Native names by the folded UTF-8 form of their names: UTF-8 names first, then names stored as
  // raw code page 932 bytes; each group in byte order.
  std::unordered_map<std::string, std::vector<std::string>> byFold;
};

// A native name as UTF-8: itself when it is UTF-8, else read as code page 932 (how many game
// folders arrive: unpacked or copied without converting their names). False when it is neither.
bool NameAsUtf8(std::string_view native, std::string& utf8) {
  if (IsUtf8(native)) {
    utf8 = native;
    return true;
  }
  return SjisToUtf8Exactly(native, utf8);
}

// The mutex guards all the other fields; functions whose names end in Locked expect the caller to
// hold it. The engine forms are derived from the location and change together with it.
struct State {
  std::mutex mutex;
  bool located = false;
  ProgramLocation location;
  std::string engineFolder;
  std::string engineStem;
  std::unordered_map<std::string, Listing> listings;
};

State& Shared() {
  // A local static is built on first use, with concurrent first calls serialised by the language,
  // so it also works during static initialisation elsewhere.
  static State state;
  return state;
}

// An empty folder becomes the root, "/".
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

std::string AbsoluteNormal(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  // The path is tidied as text, without following links, so it need not exist: /a/b/../c/ becomes
  // /a/c. A lone slash is kept.
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a file counts as a file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the running executable, for when nobody located the program.
ProgramLocation ExecutableLocation() {
  char buffer[PATH_MAX + 1];
  // readlink writes no terminating zero, so the string is built from the returned length. On
  // failure "/" stands in, which gives the root folder and an empty stem.
  ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  std::string exe = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(1, '/');
  size_t slash = exe.rfind('/');
  return ProgramLocation{exe.substr(0, slash + 1), std::string(StripExtension(exe.substr(slash + 1)))};
}

void InstallLocked(State& s, const ProgramLocation& location) {
  s.location = location;
  s.location.folder = WithSlash(location.folder);
  s.engineFolder = EngineForm(s.location.folder);
  s.engineStem = EngineForm(s.location.stem);
  s.located = true;
}

void EnsureLocatedLocked(State& s) {
  if (!s.located) InstallLocked(s, ExecutableLocation());
}

void ReadListing(const std::string& folder, int64_t modified, Listing& listing) {
  listing.byFold.clear();
  listing.modified = modified;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  listing.settled = Nanoseconds(now) - modified > kSettleNanoseconds;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::string utf8;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == ".." || !NameAsUtf8(name, utf8)) continue;
    listing.byFold[Fold(utf8)].emplace_back(name);
  }
  ::closedir(dir);
  for (auto& [fold, names] : listing.byFold) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      bool aUtf8 = IsUtf8(a);
      return aUtf8 != IsUtf8(b) ? aUtf8 : a < b;
    });
  }
}

// The entries of `folder` whose names fold like `name`, the exact spelling first.
std::vector<std::string> Candidates(State& s, const std::string& folder, const std::string& name) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // If the folder comes back later, it is listed anew.
    s.listings.erase(folder);
    return {};
  }
  int64_t modified = Nanoseconds(st.st_mtim);
  auto [it, fresh] = s.listings.try_emplace(folder);
  Listing& listing = it->second;
  if (fresh || listing.modified != modified) ReadListing(folder, modified, listing);
  std::string key = Fold(name);
  auto hit = listing.byFold.find(key);
  // Only a miss needs the second reading; a name that was found but has since gone is caught when
  // ResolveLocked checks the file itself.
  if (hit == listing.byFold.end() && !listing.settled) {
    ReadListing(folder, modified, listing);
    hit = listing.byFold.find(key);
  }
  if (hit == listing.byFold.end()) return {};
  std::vector<std::string> names = hit->second;
  // The exact UTF-8 spelling first; a name stored in code page 932 never passes a UTF-8 one.
  auto exact = std::find(names.begin(), names.end(), name);
  // Moves the exact spelling to the front and keeps the others in order: for "ab", the list AB,
  // Ab, ab becomes ab, AB, Ab.
  if (exact != names.end()) std::rotate(names.begin(), exact, exact + 1);
  return names;
}

// The path with each run of separators made one '\\', as Windows reads a doubled separator; a run
// at the very start stays as it is, since two separators there begin a network name.
std::string CollapseSeparators(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t i = 0;
  while (i < path.size() && (path[i] == '\\' || path[i] == '/')) out.push_back(path[i++]);
  bool afterSeparator = true;
  while (i < path.size()) {
    auto b = static_cast<uint8_t>(path[i]);
    bool pair = IsLeadByte(b) && i + 1 < path.size() && IsTrailByte(static_cast<uint8_t>(path[i + 1]));
    bool separator = !pair && (b == '\\' || b == '/');
    if (!separator) {
      out.append(path.substr(i, pair ? 2 : 1));
    } else if (!afterSeparator) {
      out.push_back('\\');
    }
    afterSeparator = separator;
    i += pair ? 2 : 1;
  }
  return out;
}

// Splits the part of an engine path below the program folder (separators collapsed) into its
// components, resolving "." and ".." lexically. False for a drive, a NUL byte or a climb above the
// folder.
bool SplitComponents(std::string_view rest, std::vector<std::string_view>& parts) {
  size_t start = 0;
  size_t i = 0;
  auto finish = [&](size_t end) {
    std::string_view part = rest.substr(start, end - start);
    if (part.empty()) return false;  // a root: never left after collapsing
    if (part.find(':') != std::string_view::npos || part.find('\0') != std::string_view::npos) {
      return false;
    }
    if (part == ".") return true;
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
      return true;
    }
    parts.push_back(part);
    return true;
  };
  while (i < rest.size()) {
    auto b = static_cast<uint8_t>(rest[i]);
    if (IsLeadByte(b) && i + 1 < rest.size() && IsTrailByte(static_cast<uint8_t>(rest[i + 1]))) {
      i += 2;
    } else if (b == '\\' || b == '/') {
      if (!finish(i)) return false;
      start = ++i;
    } else {
      ++i;
    }
  }
  // A name that ends with a separator names a folder, never a file.
  return start != rest.size() && finish(rest.size());
}

enum class Resolved {
  kFound,
  kNotFound,   // a folder on the way or the last name does not exist
  kWrongKind,  // the last name exists, but not as the kind asked for
  kRefused,    // outside the program folder, or not a name
};

// A folder path may end with separators; they name nothing. Scans from the start, since a
// backslash may be the trail byte of a pair.
std::string_view WithoutTrailingSeparators(std::string_view path) {
  size_t end = 0;
  for (size_t i = 0; i < path.size();) {
    auto b = static_cast<uint8_t>(path[i]);
    if (IsLeadByte(b) && i + 1 < path.size() && IsTrailByte(static_cast<uint8_t>(path[i + 1]))) {
      i += 2;
      end = i;
    } else {
      ++i;
      // The end moves only past bytes that belong to a name, so the separators after the last one
      // are cut off.
      if (b != '\\' && b != '/') end = i;
    }
  }
  return path.substr(0, end);
}

Resolved ResolveLocked(State& s, std::string_view givenPath, PathUse use, std::string& nativePath) {
  EnsureLocatedLocked(s);
  const std::string collapsed = CollapseSeparators(givenPath);
  std::string_view enginePath = collapsed;
  if (use == PathUse::kFolder) enginePath = WithoutTrailingSeparators(enginePath);
  if (enginePath.substr(0, s.engineFolder.size()) != s.engineFolder) {
    // The program folder itself, named without its separator.
    if (use == PathUse::kFolder && WithoutTrailingSeparators(s.engineFolder) == enginePath) {
      nativePath = s.location.folder;
      return Resolved::kFound;
    }
    return Resolved::kRefused;
  }
  std::vector<std::string_view> parts;
  if (!SplitComponents(enginePath.substr(s.engineFolder.size()), parts)) return Resolved::kRefused;
  if (parts.empty()) {
    if (use != PathUse::kFolder) return Resolved::kRefused;
    nativePath = s.location.folder;
    return Resolved::kFound;
  }
  std::string path = s.location.folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name = SjisToUtf8(parts[i]);
    bool last = i + 1 == parts.size();
    bool wantsFile = last && use != PathUse::kFolder;
    std::vector<std::string> names = Candidates(s, path, name);
    const std::string* chosen = nullptr;
    for (const std::string& candidate : names) {
      std::string full = path + candidate;
      if (wantsFile ? IsRegularFile(full) : IsDirectory(full)) {
        chosen = &candidate;
        break;
      }
    }
    if (!chosen) {
      if (!last) return Resolved::kNotFound;
      if (!names.empty()) return Resolved::kWrongKind;
      // A new file may be written where nothing of that name exists yet.
      if (use != PathUse::kWriteFile) return Resolved::kNotFound;
      nativePath = path + name;
      return Resolved::kFound;
    }
    path += *chosen;
    if (!last) path.push_back('/');
  }
  nativePath = std::move(path);
  return Resolved::kFound;
}

// Takes the mutex for one resolution. The mutex is not recursive, so code already holding it must
// call ResolveLocked instead.
Resolved Resolve(std::string_view enginePath, PathUse use, std::string& nativePath) {
  State& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return ResolveLocked(s, enginePath, use, nativePath);
}

std::atomic<FileFaultHook> gFaultHook{nullptr};

// 0 to run the step, else the errno value it fails with.
int InjectedFault(FileStep step) {
  // The hook is loaded once, so the null test and the call see the same pointer even if another
  // thread replaces it in between.
  FileFaultHook hook = gFaultHook.load();
  return hook ? hook(step) : 0;
}

std::string Reason(int error) { return std::strerror(error); }

// The start of the last component of a path without trailing separators (0 without a separator).
size_t LastComponentStart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size();) {
    auto b = static_cast<uint8_t>(path[i]);
    if (IsLeadByte(b) && i + 1 < path.size() && IsTrailByte(static_cast<uint8_t>(path[i + 1]))) {
      i += 2;
    } else {
      // For data\save the result is 5, the index just after the separator.
      if (b == '\\' || b == '/') start = i + 1;
      ++i;
    }
  }
  return start;
}

// A fresh name beside `target` for its temporary file.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  // The counter is shared by all threads, so two of them replacing the same file at once try
  // different names; the process id separates processes.
  static std::atomic<unsigned> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  size_t slash = target.rfind('/');
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%d.%x%lx%x.tmp", static_cast<int>(::getpid()), counter++,
                static_cast<unsigned long>(now.tv_nsec), attempt);
  // Staying in the target's folder keeps the later rename within one folder, where it can replace
  // the target in a single step.
  return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + suffix;
}

// Writes the bytes to the stream and closes it; false with the failed step and errno.
bool WriteAndClose(std::FILE* f, const uint8_t* bytes, size_t size, bool syncToDisk, FileStep& step,
                   int& error) {
  // The error arrives by value, so closing the stream cannot overwrite it through errno.
  auto fail = [&](FileStep at, int code) {
    step = at;
    error = code;
    std::fclose(f);
    return false;
  };
  if ((error = InjectedFault(FileStep::kWrite)) != 0) return fail(FileStep::kWrite, error);
  // EIO stands in when a short write leaves errno at 0, so a failure is not reported with the code
  // for success.
  if (size > 0 && std::fwrite(bytes, 1, size, f) != size) return fail(FileStep::kWrite, errno ? errno : EIO);
  if ((error = InjectedFault(FileStep::kFlush)) != 0) return fail(FileStep::kFlush, error);
  // fsync covers only what the kernel already has, so the stream's own buffer has to be flushed
  // first.
  if (std::fflush(f) != 0) return fail(FileStep::kFlush, errno);
  if (syncToDisk) {
    if ((error = InjectedFault(FileStep::kSync)) != 0) return fail(FileStep::kSync, error);
    if (::fsync(::fileno(f)) != 0) return fail(FileStep::kSync, errno);
  }
  // The stream is closed even when a failure is injected. After fclose it is gone whatever the
  // result, so this step must not go through fail, which would close it twice.
  int injected = InjectedFault(FileStep::kClose);
  if (std::fclose(f) != 0 || injected != 0) {
    step = FileStep::kClose;
    error = injected ? injected : errno;
    return false;
  }
  return true;
}

// The suffix must be given in small letters. A name made of the suffix alone, such as .exe, does
// not match.
bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;
  std::string_view tail = name.substr(name.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

// The stem of the one regular file in `folder` whose name ends with `suffix`; empty when there is
// none or more than one.
std::string OnlyStemWithSuffix(const std::string& folder, std::string_view suffix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string stem;
  int found = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (!EndsWithNoCase(name, suffix) || !IsRegularFile(folder + std::string(name))) continue;
    // Counting goes on after the first match, because a second one makes the answer ambiguous and
    // the result empty.
    if (++found == 1) stem = std::string(StripExtension(name));
  }
  ::closedir(dir);
  return found == 1 ? stem : std::string();
}

// The folder that argv[0] was started from: its own folder when it names one, else the first
// folder of PATH that holds it.
std::string StartedFolder(const std::string& started) {
  // The part up to the last slash is taken relative to the current folder: bin/game started in
  // /home gives /home/bin.
  if (started.find('/') != std::string::npos) return AbsoluteNormal(started.substr(0, started.rfind('/') + 1));
  if (!started.empty()) {
    const char* path = std::getenv("PATH");
    // A missing PATH is treated like an empty one, which searches the current folder.
    std::string_view dirs = path ? path : "";
    while (true) {
      size_t colon = dirs.find(':');
      // An empty entry of PATH is the current folder.
      std::string dir = colon == 0 || dirs.empty() ? std::string(1, '.') : std::string(dirs.substr(0, colon));
      std::string candidate = WithSlash(dir) + started;
      // Files without execute permission are passed over, as in a shell's search of PATH.
      if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return AbsoluteNormal(dir);
      if (colon == std::string_view::npos) break;
      // Dropping the colon too leaves an empty rest after a trailing one, which the next round
      // reads as the current folder.
      dirs.remove_prefix(colon + 1);
    }
  }
  return ExecutableLocation().folder;
}

}  // namespace

std::string EngineForm(std::string_view nativePath) {
  std::string text;
  // Component by component: a name stored as raw code page 932 bytes is already in engine form.
  // '/' is never part of a UTF-8 or a code page 932 character.
  while (true) {
    size_t slash = nativePath.find('/');
    std::string_view name = nativePath.substr(0, slash);
    text += IsUtf8(name) ? Utf8ToSjis(name) : std::string(name);
    if (slash == std::string_view::npos) return text;
    text.push_back('\\');
    nativePath.remove_prefix(slash + 1);
  }
}

std::string_view StripExtension(std::string_view name) {
  // The last dot counts, so a.b.exe gives a.b; a name whose only dot is the first character stays
  // whole.
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// Fills in the location without putting it to use; that takes a call to SetProgramLocation. On
// failure the error holds a message for the user.
bool LocateProgram(int argc, const char* const* argv, ProgramLocation& location,
                   std::string& error) {
  // A program can be started with no arguments at all, so argv[0] is tested before it is used.
  std::string started = argc > 0 && argv[0] ? argv[0] : "";
  std::string startedStem(StripExtension(BaseName(started)));
  if (argc > 2) {
    error = "usage: " + BaseName(started) + " [game folder]";
    return false;
  }
  if (argc == 2) {
    std::string folder = AbsoluteNormal(argv[1]);
    if (!IsDirectory(folder)) {
      error = std::string("not a folder: ") + argv[1];
      return false;
    }
    location.folder = WithSlash(folder);
    location.stem = OnlyStemWithSuffix(location.folder, ".exe");
    // Two or more .exe files give no stem, just as none does, so the .inf files are tried next and
    // the program's own name last.
    if (location.stem.empty()) location.stem = OnlyStemWithSuffix(location.folder, ".inf");
    if (location.stem.empty()) location.stem = startedStem;
    return true;
  }
  location.folder = WithSlash(StartedFolder(started));
  location.stem = startedStem;
  return true;
}

void SetProgramLocation(const ProgramLocation& location) {
  State& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  InstallLocked(s, location);
  // Lookups under the new location start from fresh listings.
  s.listings.clear();
}

ProgramLocation CurrentProgramLocation() {
  State& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  EnsureLocatedLocked(s);
  // The result is a copy made under the lock, so a later change of location does not affect it.
  return s.location;
}

std::string ProgramFolder() {
  State& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  EnsureLocatedLocked(s);
  return s.engineFolder;
}

std::string ProgramStem() {
  State& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  EnsureLocatedLocked(s);
  return s.engineStem;
}

bool ResolvePath(std::string_view enginePath, PathUse use, std::string& nativePath) {
  return Resolve(enginePath, use, nativePath) == Resolved::kFound;
}

bool MakeFolder(std::string_view enginePath, std::string& error) {
  std::string_view path = WithoutTrailingSeparators(enginePath);
  size_t start = LastComponentStart(path);
  std::string_view name = path.substr(start);
  std::string parent;
  // Without a separator there is no parent to look up, and "." or ".." would name a folder that
  // exists already.
  if (start == 0 || name.empty() || name == "." || name == ".." ||
      Resolve(path.substr(0, start), PathUse::kFolder, parent) != Resolved::kFound) {
    error = "no such parent folder";
    return false;
  }
  // The program folder resolves with a trailing slash and other folders without one; WithSlash
  // evens this out.
  std::string native = WithSlash(parent) + SjisToUtf8(name);
  if (int injected = InjectedFault(FileStep::kCreate)) {
    error = native + ": " + Reason(injected);
    return false;
  }
  // mkdir itself reports a name that is already taken, so no separate check can be overtaken by
  // another process.
  if (::mkdir(native.c_str(), 0777) != 0) {
    error = native + ": " + Reason(errno);
    return false;
  }
  return true;
}

// The old contents stay in place until the rename; a failure up to and including it removes the
// temporary file and leaves the target as it was.
bool ReplaceFile(std::string_view enginePath, const uint8_t* bytes, size_t size, FileStep& failedAt,
                 std::string& error, bool syncToDisk) {
  // Failures to resolve the path are reported as failures of the create step.
  failedAt = FileStep::kCreate;
  std::string target;
  switch (Resolve(enginePath, PathUse::kWriteFile, target)) {
    case Resolved::kFound: break;
    case Resolved::kWrongKind: error = "the name is taken by something that is not a file"; return false;
    case Resolved::kNotFound: error = "no such folder"; return false;
    case Resolved::kRefused: error = "not a name inside the program folder"; return false;
  }
  std::string temporary;
  int fd = -1;
  int code = InjectedFault(FileStep::kCreate);
  // A taken name or an interrupted call leads to another attempt, up to 16 in all; other errors
  // set the code and end the loop.
  for (unsigned attempt = 0; code == 0 && fd < 0 && attempt < 16; ++attempt) {
    temporary = TemporaryName(target, attempt);
    // O_EXCL makes open fail on an existing name, so no other file is truncated.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) code = errno;
  }
  std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (!f) {
    if (fd >= 0) {
      // Saved before close and unlink, which may change errno.
      code = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
    }
    // The code is still 0 when all attempts ran out on retried errors; EEXIST is reported then.
    error = target + ": " + Reason(code ? code : EEXIST);
    return false;
  }
  if (!WriteAndClose(f, bytes, size, syncToDisk, failedAt, code)) {
    ::unlink(temporary.c_str());
    error = target + ": " + Reason(code);
    return false;
  }
  failedAt = FileStep::kRename;
  code = InjectedFault(FileStep::kRename);
  // An injected failure skips the rename. A real one replaces the target atomically, so a reader
  // opening it gets either the old file or the new one.
  if (code != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
    if (code == 0) code = errno;
    ::unlink(temporary.c_str());
    error = target + ": " + Reason(code);
    return false;
  }
  if (syncToDisk) {
    // Makes the rename itself durable; the replacement has happened either way.
    int dir = ::open(target.substr(0, target.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // From here on a failure is not reported, as the new contents are already in place under the
    // target's name.
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

ReadOutcome ReadFilePrefix(std::string_view enginePath, size_t maxSize, std::vector<uint8_t>& bytes,
                           std::string& error) {
  bytes.clear();
  std::string native;
  switch (Resolve(enginePath, PathUse::kReadFile, native)) {
    case Resolved::kFound: break;
    case Resolved::kNotFound: return ReadOutcome::kMissing;
    case Resolved::kWrongKind: error = "not a regular file"; return ReadOutcome::kOpenFailed;
    case Resolved::kRefused: error = "not a name inside the program folder"; return ReadOutcome::kOpenFailed;
  }
  int fd = -1;
  int code = InjectedFault(FileStep::kOpenRead);
  if (code == 0) {
    do {
      fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) code = errno;
  }
  if (fd < 0) {
    // The file can vanish between resolving and opening, which counts as missing just as if it had
    // not been found.
    if (code == ENOENT) return ReadOutcome::kMissing;
    error = native + ": " + Reason(code);
    return ReadOutcome::kOpenFailed;
  }
  struct stat st {};
  // The open descriptor is checked again, since the name may have come to mean something else
  // after it was resolved.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = native + ": not a regular file";
    return ReadOutcome::kOpenFailed;
  }
  // With a limit of 16, a file of 100 bytes gives 16 and a file of 5 gives 5.
  bytes.resize(std::min(maxSize, static_cast<size_t>(st.st_size)));
  code = InjectedFault(FileStep::kRead);
  int64_t got = code ? -1 : ReadFileHandle(fd, bytes.data(), bytes.size());
  if (got < 0 && code == 0) code = errno;
  ::close(fd);
  if (got < 0) {
    // A failed read hands back no partly filled buffer.
    bytes.clear();
    error = native + ": " + Reason(code);
    return ReadOutcome::kReadFailed;
  }
  // Fewer bytes arrive if the file shrank after its size was taken.
  bytes.resize(static_cast<size_t>(got));
  return ReadOutcome::kRead;
}

void SetFileFaultHook(FileFaultHook hook) { gFaultHook.store(hook); }

std::FILE* OpenFile(std::string_view enginePath, const char* mode) {
  // A plus sign counts as writing too, so "r+b" resolves even when the file does not exist, and
  // fopen is then what fails.
  bool writes = std::strpbrk(mode, "wa+") != nullptr;
  std::string native;
  if (!ResolvePath(enginePath, writes ? PathUse::kWriteFile : PathUse::kReadFile, native)) {
    return nullptr;
  }
  // The "e" flag asks the C library to close the descriptor on exec, as O_CLOEXEC does for the
  // handles.
  std::string closeOnExec = std::string(mode) + "e";
  return std::fopen(native.c_str(), closeOnExec.c_str());
}

FileHandle OpenFileHandle(std::string_view enginePath) {
  std::string native;
  if (!ResolvePath(enginePath, PathUse::kReadFile, native)) return kNoFile;
  int fd;
  do {
    // A signal can interrupt open before it has done anything, so the call is simply repeated.
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kNoFile : fd;
}

void CloseFileHandle(FileHandle handle) {
  if (handle != kNoFile) ::close(handle);
}

// Repeats short reads until the buffer is full or the file ends, so a count below the size means
// the end was reached. An error returns -1 even after some bytes have arrived.
int64_t ReadFileHandle(FileHandle handle, void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(handle, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool SeekFileHandle(FileHandle handle, uint64_t offset) {
  // A larger offset would turn negative in the signed off_t.
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

int64_t FileHandleSize(FileHandle handle) {
  struct stat st {};
  // The size is asked for anew on each call, and the read position stays where it is.
  if (::fstat(handle, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void ForgetDirectoryListings() {
  State& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The next lookup in each folder reads it again; the program location is kept.
  s.listings.clear();
}

}  // namespace plat
