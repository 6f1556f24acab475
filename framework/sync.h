// A critical section whose life the owner controls (created and deleted at
// chosen moments, as the main window's locks are), and a scoped holder.
#pragma once

#include <windows.h>

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  ~CriticalSection() { Delete(); }

  void Create() {
    if (!m_created) {
      ::InitializeCriticalSection(&m_section);
      m_created = true;
    }
  }
  void Delete() {
    if (m_created) {
      ::DeleteCriticalSection(&m_section);
      m_created = false;
    }
  }
  bool IsCreated() const { return m_created; }
  void Enter() { ::EnterCriticalSection(&m_section); }
  void Leave() { ::LeaveCriticalSection(&m_section); }

 private:
  CRITICAL_SECTION m_section{};
  bool m_created = false;
};

class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& section) : m_section(section) { m_section.Enter(); }
  ~ScopedLock() { m_section.Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection& m_section;
};
