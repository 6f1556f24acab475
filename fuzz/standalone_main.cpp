// Replays fuzz inputs without libFuzzer: runs LLVMFuzzerTestOneInput once on
// the empty input, then on every file named on the command line and every
// file inside each directory named there, so ctest keeps the committed
// corpus passing on every build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

bool CollectInputs(const char* argument, std::vector<fs::path>& inputs) {
  std::error_code error;
  const fs::path path(argument);
  if (fs::is_regular_file(path, error)) {
    inputs.push_back(path);
    return true;
  }
  if (!fs::is_directory(path, error)) {
    std::fprintf(stderr, "no such file or directory: %s\n", argument);
    return false;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
    if (entry.is_regular_file(error)) inputs.push_back(entry.path());
  }
  return !error;
}

void Run(const std::vector<std::uint8_t>& input) {
  // A heap copy of exactly the input's size, as libFuzzer hands over, so
  // AddressSanitizer reports a read one byte past the end (a vector's spare
  // capacity would hide it). Never a null pointer, even for no bytes.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.empty() ? 1 : input.size()]);
  std::copy(input.begin(), input.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!CollectInputs(argv[i], inputs)) return 1;
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s <corpus directory or file>...; no input found\n", argv[0]);
    return 1;
  }
  std::sort(inputs.begin(), inputs.end());
  Run({});
  for (const fs::path& input : inputs) {
    std::ifstream file(input, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
      return 1;
    }
    Run(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
