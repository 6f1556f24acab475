// The package-name check of the KEL path: a package named
// "<model>_<version>_..." fits a device whose firmware text starts with the
// version and whose model (the firmware text after "+") starts with the
// model.
#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// The file name without folder and extension: the text after the last "\"
// (or, when there is none, after the last "/"), up to the last "." of that
// name, or to the end when the name has no ".".
std::wstring FileBaseName(std::wstring_view path);

// The check for the package at `path` against the device's firmware text.
// A name without "_" has an empty model and version and fits every device.
// Both comparisons are case-sensitive.
bool PackageFitsFirmware(std::wstring_view path, std::wstring_view firmware);

}  // namespace tessaly
