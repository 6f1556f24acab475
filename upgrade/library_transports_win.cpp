// The registration of the two library transports on an engine, and the
// KEL server connection they keep between upgrades.
#include "upgrade/library_transports_win.h"

#include <algorithm>
#include <cstring>

#include "netconfig/ansi_text_win.h"

DevLibHandle LibraryConnections::KelServer() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_kelServer;
}

void LibraryConnections::HoldKelServer(DevLibHandle server) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_kelServer = server;
}

void LibraryConnections::CloseKelServer() {
  DevLibHandle server = kNoDevLibHandle;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    std::swap(server, m_kelServer);
  }
  // Outside the lock: the close waits for the library's thread, whose
  // callbacks may be asking for the server meanwhile.
  if (server != kNoDevLibHandle) m_calls.kelCloseServer(server);
}

std::shared_ptr<LibraryConnections> RegisterDeviceLibraryTransports(UpgradeEngine& engine,
                                                                    const UpgradeLibraryCalls& calls) {
  auto connections = std::make_shared<LibraryConnections>(calls);
  engine.SetTransport(tessaly::UpgradeTransportKind::kDeviceSdk, [calls] { return MakeSdkUpgradeTransport(calls); });
  engine.SetTransport(tessaly::UpgradeTransportKind::kKel,
                      [connections] { return MakeKelUpgradeTransport(connections); });
  return connections;
}

void CopyAnsi40(const std::string& ansi, char (&buffer)[kKelTextSize]) {
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, ansi.data(), std::min(ansi.size(), sizeof buffer - 1));
}

void ToAnsi40(const std::wstring& text, char (&buffer)[kKelTextSize]) { CopyAnsi40(SystemAnsiText(text), buffer); }
