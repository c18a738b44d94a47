#pragma once

#include <cerrno>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "clock/saved_clocks.hpp"

namespace halvoren::testing {

// The saved clocks' files in memory: a path is a file only once the test puts one there, and
// a refusal set for a path answers every operation on it, which then changes nothing.
class FakeSavedClockFiles : public SavedClockFiles {
 public:
  struct File {
    std::string text;
    std::timespec modified{};
  };

  int Look(const std::string& path) override { return Answer(path); }
  int Replace(const std::string& path, std::string_view text) override {
    const int error = Answer(path);
    if (error == 0) files[path].text = std::string(text);
    return error;
  }
  int SetModificationTime(const std::string& path, const std::timespec& time) override {
    const int error = Answer(path);
    if (error == 0) files[path].modified = time;
    return error;
  }

  int Make(const std::string& path, std::string_view text) override {
    if (!files.contains(path) && !refusals.contains(path) && folders.contains(FolderOf(path))) {
      ++operations;
      files[path].text = std::string(text);
      return 0;
    }
    return Replace(path, text);
  }
  FileText Read(const std::string& path, std::size_t mostBytes) override {
    const int error = Answer(path);
    if (error != 0) return {error, ""};
    if (files[path].text.size() > mostBytes) return {EFBIG, ""};
    return {0, files[path].text};
  }
  int ModificationTime(const std::string& path, std::timespec& time) override {
    const int error = Answer(path);
    if (error == 0) time = files[path].modified;
    return error;
  }

  static std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

  std::map<std::string, File> files;
  std::set<std::string> folders;        // where Make may make a file that is not there
  std::map<std::string, int> refusals;  // path to the errno its operations get
  int operations = 0;

 private:
  int Answer(const std::string& path) {
    ++operations;
    if (const auto refusal = refusals.find(path); refusal != refusals.end()) return refusal->second;
    return files.contains(path) ? 0 : ENOENT;
  }
};

}  // namespace halvoren::testing
