// Keeps the engine's layering true: reads the layer table of the README's "Layout" section and
// reports every #include of src/ that runs to a higher layer, naming file and line.
//   layer_check SOURCE_ROOT
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Ranks come from the row order and start at 0, so the first row gets 0 and the second gets 1.
// Only comparisons between ranks matter, never their values.
struct LayerTable {
  std::map<std::string, int> rankOfFolder;  // "base" -> 1; lowest layer first
};

// The table's rows are "| `layer` | `src/folder` | what it holds |", lowest layer first.
std::optional<LayerTable> ReadLayerTable(const fs::path& readme) {
  std::ifstream in(readme);
  const std::regex row(R"(^\|\s*`([a-z_]+)`\s*\|\s*`src/([a-z_]+)/?`\s*\|)");
  LayerTable table;
  bool inLayout = false;
  std::string line;
  while (std::getline(in, line)) {
    // A "### " heading has a third # where this prefix has a space, so it does not end the
    // section.
    if (line.rfind("## ", 0) == 0) {
      inLayout = line == "## Layout";
      continue;
    }
    std::smatch match;
    // The pattern needs backticks round both names, which keeps the table's heading and ruler rows
    // out.
    if (inLayout && std::regex_search(line, match, row)) {
      // The rank is the number of folders read so far. A folder listed twice keeps its first rank,
      // as emplace does not overwrite, and the repeat uses up no number.
      int rank = static_cast<int>(table.rankOfFolder.size());
      table.rankOfFolder.emplace(match[2].str(), rank);
    }
  }
  // A README that cannot be opened also ends here, since it yields no lines.
  if (table.rankOfFolder.empty()) return std::nullopt;
  return table;
}

// The folder of src/ that a quoted include names: the including file's own folder first, then
// the include roots of the build.
std::optional<std::string> FolderOfInclude(const fs::path& src, const fs::path& file,
                                           const std::string& name) {
  // The first hit wins, so a header beside the including file hides one of the same name under the
  // include roots.
  const fs::path candidates[] = {file.parent_path() / name, src / name,
                                 src / "platform/include" / name,
                                 src / "platform/headless/include" / name};
  for (const fs::path& candidate : candidates) {
    if (fs::is_regular_file(candidate)) {
      // Both paths are made canonical so that ".." disappears before the first component is taken:
      // "../base/x.h" included from src/graphics becomes base/x.h and gives "base".
      return fs::relative(fs::weakly_canonical(candidate), fs::weakly_canonical(src))
          .begin()->string();
    }
  }
  return std::nullopt;
}

bool IsSourceFile(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".cpp" || ext == ".h";
}

}  // namespace

// Exits with 2 for wrong usage, 1 for a missing table or any problem, and 0 otherwise. Problems
// are counted rather than ending the run, so one run reports them all.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: layer_check SOURCE_ROOT\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path src = root / "src";
  const std::optional<LayerTable> table = ReadLayerTable(root / "README.md");
  if (!table) {
    std::cerr << "README.md: no layer table in its \"Layout\" section\n";
    return 1;
  }

  int problems = 0;
  std::set<std::string> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(src)) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  // This checks the table against the disk. The opposite case, a folder with no row, shows up
  // below for each source file in it.
  for (const auto& [folder, rank] : table->rankOfFolder) {
    if (!folders.count(folder)) {
      std::cerr << "README.md: layer table names src/" << folder << ", which does not exist\n";
      ++problems;
    }
  }

  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (entry.is_regular_file() && IsSourceFile(entry.path())) files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());

  // The match is anchored to the line start, so an include behind // is ignored, but one in an
  // inactive #if branch still counts.
  const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  // The SDL and FFmpeg headers belong to their back ends in src/platform.
  const std::regex backendHeader(R"(^\s*#\s*include\s*<(SDL|libav|libsw)[^>]*>)");
  for (const fs::path& file : files) {
    const fs::path shown = fs::relative(file, root);
    // A file directly in src/ gives its own name here, finds no rank and is reported.
    const std::string folder = fs::relative(file, src).begin()->string();
    const auto own = table->rankOfFolder.find(folder);
    if (own == table->rankOfFolder.end()) {
      std::cerr << shown.string() << ": src/" << folder << " is not in the README's layer table\n";
      ++problems;
      // Without a rank of its own the file has nothing to compare with, so its includes are
      // skipped and it counts once.
      continue;
    }
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      const std::string where = shown.string() + ":" + std::to_string(number) + ": ";
      if (folder != "platform" && std::regex_search(line, match, backendHeader)) {
        std::cerr << where << "engine code includes the back-end header <" << match[1].str()
                  << "...>\n";
        ++problems;
        continue;
      }
      if (!std::regex_search(line, match, quoted)) continue;
      const std::string name = match[1].str();
      const std::optional<std::string> target = FolderOfInclude(src, file, name);
      if (!target) {
        std::cerr << where << "\"" << name << "\" is not a file of src/\n";
        ++problems;
        continue;
      }
      const auto theirs = table->rankOfFolder.find(*target);
      // Equal ranks pass: a folder of rank 2 may include ranks 0 to 2, but not 3. A target folder
      // without a row is treated as being above.
      if (theirs == table->rankOfFolder.end() || theirs->second > own->second) {
        std::cerr << where << "layer " << folder << " includes \"" << name << "\" of layer "
                  << *target << ", which is above it\n";
        ++problems;
      }
    }
  }
  if (problems) {
    std::cerr << problems << " layering problem(s)\n";
    return 1;
  }
  std::cout << files.size() << " files of src/ include only their own layer and those below\n";
  return 0;
}
