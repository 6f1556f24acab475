// Package files for the upgrade tests: created in a fresh temporary folder
// with a byte pattern, removed with the folder.
#pragma once

#include <cstdint>
#include <string>

namespace devlibs_test {

class PackageFolder {
 public:
  PackageFolder();
  ~PackageFolder();
  PackageFolder(const PackageFolder&) = delete;
  PackageFolder& operator=(const PackageFolder&) = delete;

  // A file of `bytes` bytes named `name` in the folder; its ANSI path.
  std::string Make(const std::string& name, std::uint64_t bytes);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace devlibs_test
