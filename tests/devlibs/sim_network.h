// The devices of networks/devlibs.json by address, for the device library
// tests against the simulator; keep the two in step.
#pragma once

namespace devlibs_test::net {

constexpr char kSdkOk[] = "192.168.1.10";
constexpr char kSdkReports[] = "192.168.1.11";  // type 850: login flag 1, install reports
constexpr char kSdkRefuseLogin[] = "192.168.1.12";
constexpr char kSdkStall[] = "192.168.1.13";
constexpr char kSdkDrop[] = "192.168.1.14";
constexpr char kSdkFail[] = "192.168.1.15";
constexpr char kSdkRefuseUpgrade[] = "192.168.1.16";
constexpr char kSdkCut[] = "192.168.1.17";
constexpr char kSdkStallUpgrade[] = "192.168.1.18";
constexpr char kSdkGoneOnUpgrade[] = "192.168.1.19";
constexpr char kSdkSlow[] = "192.168.1.20";     // takes 256 KiB/s
constexpr char kSdkSlowToo[] = "192.168.1.21";  // the same
constexpr char kWebOnly[] = "192.168.1.22";     // type 300: no SDK sessions
constexpr char kSdkPort8080[] = "192.168.1.23";
constexpr char kNobody[] = "192.168.1.99";      // no device at this address

constexpr char kKelOk[] = "192.168.1.30";       // model ABC-4, firmware V2.1+ABC, 4 channels
constexpr char kKelRefuseLogin[] = "192.168.1.31";
constexpr char kKelRefuseUpdate[] = "192.168.1.32";
constexpr char kKelSlow[] = "192.168.1.33";
constexpr char kKelFail[] = "192.168.1.34";
constexpr char kKelDrop[] = "192.168.1.35";

constexpr char kUser[] = "admin";
constexpr char kPassword[] = "secret";

}  // namespace devlibs_test::net
