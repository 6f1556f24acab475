// The Windows code-page conversion behind AnsiDecoder: CP_THREAD_ACP for the
// calling thread's code page, CP_ACP for the system's.
#pragma once

#include "discovery/ansi_decoder.h"

namespace tessaly {

class WindowsAnsiDecoder : public AnsiDecoder {
 public:
  std::wstring ThreadAnsi(std::string_view text) const override;
  std::wstring SystemAnsi(std::string_view text) const override;
};

}  // namespace tessaly
