// Per-test folders and files, and packs built from them.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A fresh folder under the temporary folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Native path, ending with '/'.
  const std::string& Path() const { return path_; }
  std::string Native(const std::string& relative) const { return path_ + relative; }
  // Writes a file (relative, native UTF-8, '/' separators), making its folders.
  void Write(const std::string& relative, std::string_view bytes) const;
  void MakeFolder(const std::string& relative) const;
  std::string Read(const std::string& relative) const;

  // Makes this folder the program folder with the given stem; returns its engine form (Shift-JIS,
  // ending with '\').
  std::string UseAsProgramFolder(const std::string& stem = "crvnbody") const;

 private:
  std::string path_;
};

// Builds a pack with TPackWriter in the program folder: data file `name` (an engine name below the
// program folder) from the given files, each {engine name below the program folder, type}.
bool BuildPack(const std::string& name, const std::vector<std::pair<std::string, int>>& files);

// The number of file descriptors the process holds open now.
int OpenDescriptorCount();
