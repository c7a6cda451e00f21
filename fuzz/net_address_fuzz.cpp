// Parses the input as IPv4 address text with an optional port.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "network/transport/net_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[64];
  const size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
  std::memcpy(text, data, n);
  text[n] = 0;
  NetAddress a;
  uint16_t port = 0;
  NetAddress_ParseIPv4(text, &a, &port);
  char back[32];
  NetAddress_ToText(a, port, back, sizeof back);
  return 0;
}
