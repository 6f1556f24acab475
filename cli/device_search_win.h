// The console's device search: a SearchEngine with a sink that keeps every
// device found as a ConsoleDevice (with the protocol that found it and when),
// and one search at a time that lasts a given time or ends early once the
// caller has what it needs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/device_record.h"
#include "discovery/search_engine_win.h"

namespace tessaly::cli {

class FoundDevices;

class DeviceSearch {
 public:
  explicit DeviceSearch(ProtocolFamily mode);
  ~DeviceSearch();
  DeviceSearch(const DeviceSearch&) = delete;
  DeviceSearch& operator=(const DeviceSearch&) = delete;

  // Starts the receivers; false when a thread could not start.
  bool Start();

  // Whether the devices found so far are all the caller needs.
  using Enough = std::function<bool(const std::vector<ConsoleDevice>&)>;
  // One search: broadcasts, in New mode also runs the ONVIF search with the
  // account (`user`, `password`; an empty password asks without one), and
  // collects answers for `seconds`, or until `enough` holds. The devices in
  // the order found, numbered as the window numbers its rows.
  std::vector<ConsoleDevice> Run(int seconds, const std::wstring& user, const std::wstring& password,
                                 const Enough& enough = nullptr);

  ProtocolFamily mode() const { return m_mode; }
  // The socket lists, shared with the network change engine, whose
  // broadcasts go out on the search's primary sockets.
  const std::shared_ptr<InterfaceSockets>& primarySockets() const { return m_engine.primarySockets(); }
  const std::shared_ptr<InterfaceSockets>& extendedSockets() const { return m_engine.extendedSockets(); }

 private:
  ProtocolFamily m_mode;
  std::shared_ptr<FoundDevices> m_found;
  SearchEngine m_engine;
};

}  // namespace tessaly::cli
