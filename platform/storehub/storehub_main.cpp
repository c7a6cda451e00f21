// storehub [-port=N] [-portfile=FILE]: serves the store world on 127.0.0.1
// until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/store_hub.h"

namespace {
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores the stop flag");
void OnSignal(int) { g_stop.store(true); }
}  // namespace

int main(int argc, char** argv) {
  long port = 0;
  const char* portFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-port=", 6) == 0) {
      char* end = nullptr;
      port = std::strtol(argv[i] + 6, &end, 10);
      if (end == argv[i] + 6 || *end || port < 0 || port > 65535) {
        std::fprintf(stderr, "storehub: bad port \"%s\"\n", argv[i] + 6);
        return 2;
      }
    } else if (std::strncmp(argv[i], "-portfile=", 10) == 0) {
      portFile = argv[i] + 10;
    } else {
      std::fprintf(stderr, "storehub: unknown option \"%s\"\n", argv[i]);
      return 2;
    }
  }
  std::signal(SIGINT, &OnSignal);
  std::signal(SIGTERM, &OnSignal);
  const int rc = StoreHub_Run(static_cast<uint16_t>(port), portFile, &g_stop);
  if (rc != 0) std::fprintf(stderr, "storehub: cannot serve on port %ld\n", port);
  return rc;
}
