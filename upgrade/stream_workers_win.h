// The three stream transports on Windows sockets and files: each worker body
// opens the package, resolves and connects to the device's HTTP port,
// streams the package (upgrade/stream_upload.h) and follows the device to
// the end of its upgrade: by ping (the plain and the ping-tracked stream) or
// by progress polling (the web-tracked stream). The bodies return the
// result code; the transport turns it into the panel's outcome.
#pragma once

#include <memory>

#include "core/type_codes.h"
#include "upgrade/upgrade_transport.h"

// The stream transport of `kind` (one of the three stream kinds); null for
// any other kind.
std::unique_ptr<tessaly::UpgradeTransport> MakeStreamTransport(tessaly::UpgradeTransportKind kind);

int PlainStreamUpgrade(const tessaly::UpgradeJob& job, tessaly::WorkerControl& control, tessaly::UpgradeSink& sink);
int WebTrackedStreamUpgrade(const tessaly::UpgradeJob& job, tessaly::WorkerControl& control,
                            tessaly::UpgradeSink& sink);
int PingTrackedStreamUpgrade(const tessaly::UpgradeJob& job, tessaly::WorkerControl& control,
                             tessaly::UpgradeSink& sink);
