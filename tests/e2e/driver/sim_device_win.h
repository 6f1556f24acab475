// Talking to a simulated device directly from the test program, beside the
// program under test: the cue that makes an on-cue device send the answers
// it holds, and the device's own page of its network state (its web
// interface's "/"), which shows what a modify really changed.
#pragma once

#include <string>

namespace tessaly::e2e {

// Sends the datagram "cue" to the device's discovery port; false when it
// could not be sent.
bool CueDevice(const std::wstring& ip);

// The device's state page from http://ip:port/, or empty when there is no
// answer within a few seconds.
std::string DeviceStatePage(const std::wstring& ip, int port);

// The value of one row of the state page ("Gateway", "Subnet mask", "DNS",
// "HTTP port", ...), or empty when the page has no such row.
std::string StateValue(const std::string& page, const std::string& heading);

}  // namespace tessaly::e2e
