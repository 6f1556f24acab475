// Memory inside another process through VirtualAllocEx and the process
// memory calls.
#include "tests/e2e/driver/remote_memory_win.h"

namespace tessaly::e2e {

// The block is committed read-write in the other process; when that fails m_address stays null,
// ok() is false, and every Write and Read returns false.
RemoteMemory::RemoteMemory(HANDLE process, std::size_t size) : m_process(process), m_size(size) {
  m_address = ::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteMemory::~RemoteMemory() {
  if (m_address != nullptr) ::VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
}

bool RemoteMemory::Write(std::size_t offset, const void* data, std::size_t size) const {
  // The range check avoids computing offset + size so the sum cannot wrap: with m_size 16, offset
  // 12 and size 8, the test 8 > 16 - 12 rejects the call.
  if (m_address == nullptr || offset > m_size || size > m_size - offset) return false;
  SIZE_T written = 0;
  return ::WriteProcessMemory(m_process, at(offset), data, size, &written) && written == size;
}

bool RemoteMemory::Read(std::size_t offset, void* data, std::size_t size) const {
  if (m_address == nullptr || offset > m_size || size > m_size - offset) return false;
  SIZE_T read = 0;
  return ::ReadProcessMemory(m_process, at(offset), data, size, &read) && read == size;
}

}  // namespace tessaly::e2e
