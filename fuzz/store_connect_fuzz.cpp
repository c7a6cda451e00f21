// The store's number parse and "+connect_" tokens over any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "network/online/online_services.h"
#include "network/store/galaxy_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint64_t value = 0;
  // The first byte's low bit picks the last argument; the size test keeps an empty input from
  // being indexed.
  Galaxy_ParseUInt64(text.c_str(), &value, size > 0 && (data[0] & 1));
  Galaxy_HandleConnectToken(text.c_str());
  Galaxy_HandleConnectToken(("+connect_" + text).c_str());
  // Both are process-wide, so they are put back lest one input's join request reach the next.
  Galaxy_JoinRequest() = StoreJoinRequest();
  OnlineServices_PendingLinkType() = kOnlinePendingLinkNone;
  return 0;
}
