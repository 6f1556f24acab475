// tessaly-sim-probe: broadcasts one search request from every interface of
// the simulator's tool namespace and prints the replies, for people checking
// a simulated network by hand.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/probe_client.h"

using namespace tessaly::sim;

int main(int argc, char** argv) {
  std::string netns = "tsly-tool";
  std::string kindName = "new";
  std::uint32_t waitMs = 1500;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--netns" && i + 1 < argc) netns = argv[++i];
    else if (a == "--kind" && i + 1 < argc) kindName = argv[++i];
    else if (a == "--wait" && i + 1 < argc) waitMs = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else {
      std::fprintf(stderr, "usage: tessaly-sim-probe [--netns NAME] [--kind new|ex|old] [--wait MS]\n");
      return 2;
    }
  }
  RequestKind kind = kindName == "old" ? RequestKind::SearchOld
                     : kindName == "ex" ? RequestKind::SearchEx
                     : kindName == "new" ? RequestKind::Search
                                         : RequestKind::None;
  if (kind == RequestKind::None) {
    std::fprintf(stderr, "tessaly-sim-probe: --kind takes new, ex or old\n");
    return 2;
  }
  std::string error;
  // Refuses to run anywhere but inside a named namespace: the probe must
  // never broadcast on the host's own interfaces.
  if (!EnterNamedNamespace(netns, error)) {
    std::fprintf(stderr, "tessaly-sim-probe: %s\n", error.c_str());
    return 1;
  }
  std::vector<ProbeReply> replies;
  if (!Probe(kind, LocalAddresses(), waitMs, replies, error)) {
    std::fprintf(stderr, "tessaly-sim-probe: %s\n", error.c_str());
    return 1;
  }
  for (const ProbeReply& r : replies) std::printf("%s\n", DescribeReply(r).c_str());
  std::printf("%zu repl%s\n", replies.size(), replies.size() == 1 ? "y" : "ies");
  return 0;
}
