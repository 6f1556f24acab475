// A block of memory inside another process, for window messages whose
// parameters are pointers (list view and header items, IP addresses): the
// pointer must be valid in the process that owns the window, so the record
// is written there, the message is sent with the remote address, and the
// answer is read back.
#pragma once

#include <windows.h>

#include <cstddef>

namespace tessaly::e2e {

class RemoteMemory {
 public:
  // `process` needs PROCESS_VM_OPERATION, PROCESS_VM_READ and
  // PROCESS_VM_WRITE; it stays owned by the caller.
  RemoteMemory(HANDLE process, std::size_t size);
  ~RemoteMemory();
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool ok() const { return m_address != nullptr; }
  // The block's address in the other process, as a message parameter.
  LPARAM address() const { return reinterpret_cast<LPARAM>(m_address); }
  // Address of byte `offset` of the block in the other process.
  void* at(std::size_t offset) const { return static_cast<char*>(m_address) + offset; }
  bool Write(std::size_t offset, const void* data, std::size_t size) const;
  bool Read(std::size_t offset, void* data, std::size_t size) const;

 private:
  HANDLE m_process;
  void* m_address = nullptr;
  std::size_t m_size;
};

}  // namespace tessaly::e2e
