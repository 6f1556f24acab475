// Between the program's OnvifDeviceInfo record and the core's portable
// types: a found device's facts written into a record, and a record's new
// parameters read for TM_NET_SetNetParam.
#pragma once

#include "devlibs/device_records.h"
#include "devlibs/onvif/core/device_facts.h"
#include "devlibs/onvif/core/device_sessions.h"

namespace tessaly::onvif {

// Zero-fills `record` and writes every field of `facts` (texts converted to
// the ANSI code page, each within its field with a terminator).
void FillRecord(const DeviceFacts& facts, OnvifDeviceInfo& record);

// Reads szIp, szNetmask, szGateway, nPort, byDhcp and szMac (each text only
// up to its field's end); false when the values cannot be applied.
bool ReadNewSettings(const OnvifDeviceInfo& record, NetworkSettings& settings);

}  // namespace tessaly::onvif
