// SearchEngine: the device search, knowing no window. It broadcasts the
// search requests of its mode on every local interface, runs the receiver
// threads that read the answers, applies the duplicate rules, runs the
// ONVIF search through the library in New mode, and reports each device
// found and the end of the ONVIF search to a SearchSink.
//
// Threads: ReceiverThread on the primary interface sockets, and in New mode
// ReceiverThreadEx on the extended ones, from StartReceivers until
// StopReceivers; the ONVIF library calls back on a thread of its own. They
// share with the engine only a record of their own (the socket lists, the
// search record, the sink and the stop and done flags), never the engine
// itself: a receiver that outlives the engine touches nothing freed.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

#include "devlibs/device_records.h"
#include "devlibs/devlib_types.h"
#include "discovery/interface_sockets_win.h"
#include "discovery/search_sink.h"
#include "discovery/wire_format.h"

class SearchEngine {
 public:
  // `mode` is fixed for the engine's life: Old answers SearchRequestOld,
  // New SearchRequest and SearchRequestEx and has the ONVIF search. The
  // socket lists may be shared with a NetworkChangeEngine, which broadcasts
  // its modify requests on the primary one.
  SearchEngine(tessaly::ProtocolFamily mode, std::shared_ptr<tessaly::SearchSink> sink,
               std::shared_ptr<InterfaceSockets> primary = std::make_shared<InterfaceSockets>(),
               std::shared_ptr<InterfaceSockets> extended = std::make_shared<InterfaceSockets>());
  // StopReceivers: an engine that ran an ONVIF search goes (or is stopped)
  // before the ONVIF library is cleaned up.
  ~SearchEngine();
  SearchEngine(const SearchEngine&) = delete;
  SearchEngine& operator=(const SearchEngine&) = delete;

  // Starts ReceiverThread, and ReceiverThreadEx in New mode. Until a search
  // opens sockets they only idle. False when a thread could not start.
  bool StartReceivers();

  // One search: forgets the devices found so far (their duplicates count as
  // new again) and broadcasts to 255.255.255.255:6789 from every local
  // interface: Old mode SearchRequestOld on the primary sockets; New mode
  // SearchRequest on the primary sockets (SendSearchPrimary), then
  // SearchRequestEx on the extended ones (SendSearchEx). Returns the
  // search's number, which every FoundDevice of it carries.
  int Search();

  // New mode: asks the ONVIF library to search too, with this account
  // (ANSI texts; an empty password searches without one) and the
  // MultitudeNetmask flag. Its devices and its end come through the sink.
  // No copy of the password stays behind.
  void StartOnvifSearch(bool multiNetmask, const std::string& userName, std::string password);
  // Stops a running ONVIF search; returns once the library has made its end
  // call. Nothing when none runs.
  void StopOnvifSearch();

  // Ends the engine's work once: stops the ONVIF search, asks each receiver
  // to stop and waits a bounded time (3 s) for it, then closes every socket
  // of both lists. A receiver that does not end in time keeps the sockets
  // (they go with the last of its shares). Later calls return at once.
  void StopReceivers();

  const std::shared_ptr<InterfaceSockets>& primarySockets() const;
  const std::shared_ptr<InterfaceSockets>& extendedSockets() const;
  bool extendedReceiverStarted() const { return m_bReceiverExStarted; }
  // Whether each receiver has marked its loop ended (primary, extended).
  bool receiverDone(bool extended) const;
  // How many times StopReceivers did its work (0 or 1).
  int stopWorkRuns() const { return m_nStopWorkRuns; }
  // Devices dropped since the last search because kMaxListedDevices were found.
  std::size_t droppedDevices() const;

 private:
  struct Shared;
  struct ReceiverStart;
  static UINT ReceiverThread(void* start);
  static UINT ReceiverThreadEx(void* start);
  static std::int32_t __stdcall OnvifSearchCallback(OnvifDeviceInfo* device, void* user);
  HANDLE StartReceiver(UINT (*proc)(void*));
  void SendSearchPrimary();
  void SendSearchEx();

  std::shared_ptr<Shared> m_shared;
  HANDLE m_hReceiver = nullptr;
  HANDLE m_hReceiverEx = nullptr;
  bool m_bReceiverExStarted = false;
  int m_nStopWorkRuns = 0;
  // The running (or last) ONVIF search.
  DevLibHandle m_hOnvifSearch = kNoDevLibHandle;
};
