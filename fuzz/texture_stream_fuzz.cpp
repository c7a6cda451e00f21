// Runs the texture table's stream load over arbitrary bytes on the render
// device stand-in: the first byte picks a packed or a plain image, the rest
// is the stream; packed headers, inflation and the DDS loader meet every
// size and truncation, and the cell ends with a texture or the blank.
// Seeds: DDS writer images, plain and packed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/files.h"
#include "fuzz/fuzz_render_device.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/textures/texture_table.h"

namespace {

class FuzzStream final : public DiskFileBase {
 public:
  FuzzStream(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
  bool Open(int32_t) override { return true; }
  uint32_t Read(uint32_t count, void* buffer) override {
    const uint32_t n = std::min(count, size_ - at_);
    if (n) std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return n;
  }
  uint32_t Skip(uint32_t count) override {
    const uint32_t n = std::min(count, size_ - at_);
    at_ += n;
    return n;
  }
  uint32_t Write(uint32_t, const void*) override { return 0; }
  bool Close() override { return true; }
  bool Seek(uint32_t position) override {
    if (position > size_) return false;
    at_ = position;
    return true;
  }

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t at_ = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool made = [] {
    if (!FuzzRenderDevice_Create(false)) return false;
    Texture_CreateBlank();
    return Texture_Blank() != nullptr;
  }();
  if (!made || size < 1 || size > (4u << 20)) return 0;
  const bool packed = data[0] & 1;
  const uint32_t bytes = uint32_t(size - 1);
  FuzzStream stream(data + 1, bytes);
  // Claim one byte more than there is now and then: the short read path.
  const uint32_t claimed = (data[0] & 2) ? bytes + 1 : bytes;
  Texture_LoadFromStream(&stream, claimed, 1, data[0] & 4 ? 2u : 0u, "fuzz", packed, (data[0] & 8) != 0, 0);
  return 0;
}
