/*
 * Validates and carries out a Direct3D-style graphics interface on ordinary memory: devices make
 * resources, views and state objects, and a context binds them, records draws and clears, and
 * moves bytes. While the rasteriser is on, a draw, clear or dispatch is offered to an installed
 * backend first and falls to the Raster_ functions when the backend declines. Resource contents
 * can therefore be newer on the backend's side, so memory is fetched and waiting clears are
 * settled before it is handed out for writing. Objects are reference counted and listed in one
 * process-wide registry, which lets the binding calls recognise released pointers and lets the
 * device report what is left. Rule breaks are counted and printed; depending on the call, the
 * operation is then refused or carries on.
 */
#include "platform/gpu.h"
#include "platform/gpu_raster.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <sys/mman.h>

#include "platform/sys.h"
#include "platform/window.h"

namespace gpu {

namespace {
// Answers the tests can dictate, gathered in one struct so that TestReset restores them by
// assigning a fresh one. Result fields count as failures when negative; kOk leaves normal
// behaviour in place.
struct Controls {
  int32_t level = kLevel11_0;
  // Set once the environment has been consulted or a test has chosen a level, so the variable is
  // read at most once and cannot override a test.
  bool levelFromEnv = false;
  int32_t createResult = kOk;
  // Makes CreateDevice answer kOk while leaving its device and context outputs null.
  bool deviceless = false;
  int32_t presentResult = kOk;
  int32_t removedReason = kOk;
  bool fullscreenFails = false;
  // How many GetData calls answer kFalse after an End before the query reports done; End copies it
  // into the query.
  uint32_t queryBusy = 0;
  uint64_t videoMemory = 2048ull << 20;
  // Separate from modes being empty, because a test may ask for a list with no modes in it.
  bool customModes = false;
  bool modesFail = false;
  std::vector<ModeDesc> modes;
};
Controls g_ctl;
// Atomic because Invalid can run on whichever thread creates or binds.
std::atomic<uint32_t> g_validation{0};
LineSink g_sink = nullptr;
Context::LockCheck g_lockCheck = nullptr;
// One counter per kind, changed under the registry lock but read without it, which is why the
// counters are atomic.
std::atomic<uint32_t> g_live[kKindCount];
// What Device::RemovedReason reports. It takes the value held in g_ctl only when a Present fails,
// so setting the test control alone does not make the device look removed.
int32_t g_removedReason = kOk;
// Shared by all swap chains, and reset when a new device is made.
bool g_fullscreen = false;

// A sink receives the text without a line ending; standard output gets a newline added.
void Line(const char* text) {
  if (g_sink) {
    g_sink(text);
    return;
  }
  PlatSys_WriteStdout(text);
  PlatSys_WriteStdout("\n");
}

// Counts and prints a broken rule and nothing more: whether the call stops, skips an item or goes
// on is up to the caller. Messages longer than the buffer are cut by snprintf.
void Invalid(const char* what) {
  g_validation++;
  char line[192];
  std::snprintf(line, sizeof line, "gpu: validation: %s", what);
  Line(line);
}

// Without an installed check the rule always holds. Being an assert, it disappears when NDEBUG is
// defined, so the check must have no side effect the program needs.
void CheckLock() { assert(!g_lockCheck || g_lockCheck()); }

void ReadLevelFromEnv() {
  if (g_ctl.levelFromEnv) return;
  // Set before the variable is looked up, so a missing or unknown value also settles the matter
  // and leaves the default level.
  g_ctl.levelFromEnv = true;
  const char* v = PlatSys_GetEnv("QUILLFEN_GPU_FEATURE_LEVEL");
  if (!v) return;
  if (!std::strcmp(v, "10_0")) g_ctl.level = kLevel10_0;
  else if (!std::strcmp(v, "10_1")) g_ctl.level = kLevel10_1;
  else if (!std::strcmp(v, "11_0")) g_ctl.level = kLevel11_0;
}

// Folds in one byte at a time, so the order of the bytes matters and equal blobs give equal
// hashes. Draw records identify shaders by this value.
uint64_t HashBytes(const void* p, uint32_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  uint64_t h = 1469598103934665603ull;
  for (uint32_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

uint32_t MaxU(uint32_t a, uint32_t b) { return a > b ? a : b; }
// Counts the levels from the largest side down to 1, halving and rounding down. For 256 by 64 by 1
// the side goes 256, 128, and so on to 1, which gives 9 levels.
uint32_t FullChain(uint32_t w, uint32_t h, uint32_t d) {
  uint32_t m = MaxU(w, MaxU(h, d)), n = 1;
  while (m > 1) m >>= 1, ++n;
  return n;
}
}  // namespace

// ---- the object registry ---------------------------------------------------------
struct Registry {
  // Guards the list and the set together. It is not recursive, so nothing that runs while it is
  // held may create, release or look up an object.
  std::mutex lock;
  // Newest object first, linked through the objects' own next_ and prev_ fields, so adding and
  // removing need no search.
  Object* head = nullptr;
  // The same objects for the use-after-release test of every bind.
  std::unordered_set<const Object*> alive;
  // Built on first use, so an object made during static initialisation still finds a working
  // registry.
  static Registry& Get() {
    static Registry r;
    return r;
  }
  // Runs from Object's constructor, which must have set kind_ already because the live counter is
  // chosen by it.
  void Add(Object* o) {
    std::lock_guard<std::mutex> l(lock);
    o->next_ = head;
    o->prev_ = nullptr;
    if (head) head->prev_ = o;
    head = o;
    alive.insert(o);
    g_live[o->kind_]++;
  }
  void Remove(Object* o) {
    std::lock_guard<std::mutex> l(lock);
    // An object without a predecessor is the head, so the head itself moves on to the next one.
    if (o->prev_) o->prev_->next_ = o->next_;
    else head = o->next_;
    if (o->next_) o->next_->prev_ = o->prev_;
    alive.erase(o);
    g_live[o->kind_]--;
  }
  // Compares the address and never follows it, so it can be asked about an object whose memory has
  // been freed.
  bool Alive(const Object* o) {
    std::lock_guard<std::mutex> l(lock);
    return alive.count(o) != 0;
  }
  // The report printed as the device goes: every object left, by kind and
  // name, then the count.
  void Report() {
    // Held while the lines are printed, so a line sink must not create or release gpu objects:
    // that would wait for this same lock.
    std::lock_guard<std::mutex> l(lock);
    uint32_t n = 0;
    char line[192];
    for (Object* p = head; p; p = p->next_) {
      // The device is still listed at this point, because its own destructor body prints the
      // report before Object's destructor removes it.
      if (p->kind_ == kKindDevice) continue;
      std::snprintf(line, sizeof line, "gpu: live %s \"%s\" (%u references)", Kind_Name(p->kind_), p->name_,
                    p->refs_);
      Line(line);
      ++n;
    }
    std::snprintf(line, sizeof line, "gpu: device released, %u live objects", n);
    Line(line);
  }
};

// The names stand in the order of the Kind values, so a new kind needs its name at the same
// position. An out-of-range kind gives "?" instead of reading past the table.
const char* Kind_Name(uint32_t kind) {
  static const char* const kNames[kKindCount] = {
      "device",        "context",        "adapter",      "factory",        "output",        "swap chain",
      "buffer",        "texture 1D",     "texture 2D",   "texture 3D",     "shader view",   "target view",
      "depth view",    "unordered view", "rasterizer",   "depth-stencil",  "blend state",   "sampler",
      "vertex shader", "pixel shader",   "compute shader", "input layout", "query"};
  return kind < kKindCount ? kNames[kind] : "?";
}

// A new object starts with one reference, which belongs to whoever created it. It is registered in
// the base constructor, before the derived part has been built.
Object::Object(Kind kind) : kind_(kind), refs_(1), name_{}, prev_(nullptr), next_(nullptr) {
  Registry::Get().Add(this);
}
// Runs after the derived destructors, so an object counts as alive while it releases what it
// holds.
Object::~Object() { Registry::Get().Remove(this); }
uint32_t Object::AddRef() { return __atomic_add_fetch(&refs_, 1, __ATOMIC_ACQ_REL); }
// The caller that takes the count to zero deletes the object, and the atomic subtraction lets just
// one thread see that zero. The answer is the count left at that moment; other threads may change
// it straight afterwards.
uint32_t Object::Release() {
  const uint32_t left = __atomic_sub_fetch(&refs_, 1, __ATOMIC_ACQ_REL);
  if (left == 0) delete this;
  return left;
}
uint32_t Object::RefCount() const { return __atomic_load_n(&refs_, __ATOMIC_ACQUIRE); }
// Copies the text, cutting it to the field's size; null gives an empty name.
void Object::SetName(const char* name) {
  std::snprintf(name_, sizeof name_, "%s", name ? name : "");
}

// A kind below kKindCount gives that kind's count; any other value asks for the sum over all
// kinds. The sum is not taken under the registry lock, so it can mix moments while other threads
// create objects.
uint32_t LiveCount(uint32_t kind) {
  if (kind < kKindCount) return g_live[kind];
  uint32_t n = 0;
  for (uint32_t k = 0; k < kKindCount; ++k) n += g_live[k];
  return n;
}
void SetLineSink(LineSink sink) { g_sink = sink; }
uint32_t ValidationErrors() { return g_validation; }

// ---- formats ---------------------------------------------------------------------
uint32_t Format_ElementBytes(uint32_t f, uint32_t* blockDim) {
  *blockDim = 1;
  // The result is the bytes of one element, or of one block when blockDim comes back above 1.
  // Formats that match no range give 0, which callers use as the test for an unsupported format.
  if (f >= 1 && f <= 4) return 16;
  if (f >= 5 && f <= 8) return 12;
  if (f >= 9 && f <= 22) return 8;
  if (f >= 23 && f <= 47) return 4;
  if (f >= 48 && f <= 59) return 2;
  if (f >= 60 && f <= 65) return 1;
  if (f == kFmtR1Unorm) {
    *blockDim = 8;
    return 1;
  }
  if (f == 67) return 4;
  // Counted per texel here although the neighbouring ranges are block formats, so blockDim stays
  // 1.
  if (f == 68 || f == 69) return 2;
  if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) {
    *blockDim = 4;
    return 8;
  }
  if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99)) {
    *blockDim = 4;
    return 16;
  }
  if (f == 85 || f == 86) return 2;
  if (f >= 87 && f <= 93) return 4;
  return 0;
}
// Rounds the width up to whole blocks. A 10-texel row of an 8-byte format with 4-texel blocks
// takes (10 + 3) / 4 = 3 blocks, or 24 bytes; with single texels of 4 bytes it takes 40.
uint32_t Format_RowBytes(uint32_t format, uint32_t width) {
  uint32_t dim = 1;
  const uint32_t bytes = Format_ElementBytes(format, &dim);
  return (width + dim - 1) / dim * bytes;
}
// Rows of storage rather than texel rows: a 4 by 4 block format packs four texel rows into one, so
// height 10 gives 3. kFmtR1Unorm packs texels along the row alone, so its height is not divided.
uint32_t Format_RowCount(uint32_t format, uint32_t height) {
  uint32_t dim = 1;
  Format_ElementBytes(format, &dim);
  return dim == 4 ? (height + 3) / 4 : height;
}

// ---- resources -------------------------------------------------------------------
namespace {
// Borrowed, not owned: the table must outlive its installation. Null means that everything happens
// in memory.
const DeviceBackend* g_backend = nullptr;
}  // namespace
Resource::Resource(Kind kind, uint32_t dimension) : Object(kind), dimension_(dimension) {}
namespace {
// Read by whichever thread creates a texture.
struct TextureCommit {
  // Both values are hints that publish no other data, which is why relaxed loads and stores are
  // enough.
  std::atomic<bool> on{false};
  std::atomic<uint64_t> backBufferTexels{0};  // of the back buffer made last
} g_commit;
#ifndef MADV_POPULATE_WRITE
// Fallback for system headers that lack the constant. Callers check the result of madvise, so a
// kernel that refuses it costs just the slower way of touching pages.
#define MADV_POPULATE_WRITE 23
#endif
// Zeroed texel memory. Large textures (the shadow maps, the screen-sized
// targets) are mapped in huge pages where the system offers them: their
// first writes fault a fraction as often. `commit` gives the memory its
// pages now (zeroed, as the first writes would find them) instead of at
// those first writes; `smallPages` keeps a large texture in small pages
// (one written only where its draws reach: a huge page would be zeroed
// whole for the first tile written in it).
constexpr uint64_t kHugePage = uint64_t(2) << 20;
// Reports through `mapped` how the memory was obtained: non-zero is the size to give munmap, zero
// means the block came from calloc and goes to free. A null result means that no memory could be
// had.
uint8_t* TexelMemory(uint64_t bytes, bool commit, bool smallPages, uint64_t* mapped) {
  *mapped = 0;
  // The mapping route starts at 4 MB. A size is rounded up to whole huge pages, so 5 MB becomes a
  // 6 MB mapping, and the rounded size is the one munmap needs later.
  if (bytes >= 2 * kHugePage) {
    const uint64_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      // A failure of this advice is ignored, since it affects speed and not contents.
      if (!smallPages) madvise(p, size_t(size), MADV_HUGEPAGE);
      // A system without the advice has its pages faulted in by writing
      // the zeros they hold (nobody else sees the mapping yet).
      if (commit && madvise(p, size_t(size), MADV_POPULATE_WRITE) != 0) std::memset(p, 0, size_t(size));
      *mapped = size;
      return static_cast<uint8_t*>(p);
    }
  }
  // Taken by smaller blocks and also when mmap fails. calloc supplies the zeros that callers rely
  // on for contents nobody has set.
  uint8_t* p = static_cast<uint8_t*>(std::calloc(1, size_t(bytes)));
  // One zero written to each page the block touches, its last one too
  // (through volatile: a plain store of what calloc gave would be dropped).
  if (p && commit && bytes) {
    volatile uint8_t* v = p;
    // Each step goes to the next page boundary. When the block starts 16 bytes into a page, the
    // first step is 4080 and the later ones are 4096.
    for (uint64_t at = 0; at < bytes; at += 4096 - (uintptr_t(p + at) & 4095)) v[at] = 0;
    v[bytes - 1] = 0;
  }
  return p;
}
}  // namespace

void SetCommitWrittenTextures(bool on) { g_commit.on.store(on, std::memory_order_relaxed); }
bool CommitWrittenTextures() { return g_commit.on.load(std::memory_order_relaxed); }
void CommitTexture(Resource* r) {
  // Buffers, resources without memory and the switched-off state are left alone, so callers need
  // not test for them.
  if (!r || r->IsBuffer() || !r->memory_ || !r->bytes_ || !CommitWrittenTextures()) return;
  if (r->mappedBytes_ && madvise(r->memory_, size_t(r->mappedBytes_), MADV_POPULATE_WRITE) == 0) return;
  // Without the advice (or from the heap) each page is written its own
  // byte back, its last one too: the texels keep their values.
  volatile uint8_t* v = r->memory_;
  const uint64_t bytes = r->mappedBytes_ ? r->mappedBytes_ : r->bytes_;
  // The bytes are read and written back without any lock, so no other thread may be writing this
  // texture meanwhile: a byte it had just stored could be put back to its old value.
  for (uint64_t at = 0; at < bytes; at += 4096 - (uintptr_t(r->memory_ + at) & 4095)) v[at] = v[at];
  v[bytes - 1] = v[bytes - 1];
}

Resource::~Resource() {
  // The backend is told while the resource's fields and memory are still whole, and only when it
  // has attached data of its own.
  if (backendData_ && g_backend && g_backend->forget) g_backend->forget(this);
  // Waiting clears are dropped rather than carried out, and this comes before the memory they
  // refer to is freed.
  Raster_DropClears(this);
  // mappedBytes_ tells which allocator gave the memory. A resource whose creation failed early has
  // neither, and free accepts its null pointer.
  if (mappedBytes_) munmap(memory_, size_t(mappedBytes_));
  else std::free(memory_);
  delete[] offsets_;
}
// A volume has mip levels but no array slices. Elsewhere subresources run through the mips of
// slice 0, then those of slice 1: with 3 mips and 2 slices there are 6, and number 4 is mip 1 of
// slice 1.
uint32_t Resource::SubresourceCount() const {
  return dimension_ == 0 ? 1 : texture_.mipLevels * (dimension_ == 3 ? 1 : texture_.arraySize);
}
// Sides halve per level, rounding down, and stop at 1, so a 256 by 4 texture has a level 5 of 8 by
// 1.
void Resource::LevelSize(uint32_t mip, uint32_t* w, uint32_t* h, uint32_t* d) const {
  *w = MaxU(1, texture_.width >> mip);
  *h = MaxU(1, texture_.height >> mip);
  *d = MaxU(1, texture_.depth >> mip);
}
// Rows are stored without padding, so the pitch is exactly the bytes of one row. A buffer counts
// as a single row.
uint32_t Resource::SubresourceRowPitch(uint32_t sub) const {
  if (dimension_ == 0) return buffer_.byteWidth;
  uint32_t w, h, d;
  LevelSize(sub % texture_.mipLevels, &w, &h, &d);
  return Format_RowBytes(texture_.format, w);
}
// Widened to 64 bits before multiplying, because a large volume's level can pass 4 GB before
// CreateTexture gets to refuse it.
uint64_t Resource::SubresourceBytes(uint32_t sub) const {
  if (dimension_ == 0) return buffer_.byteWidth;
  uint32_t w, h, d;
  LevelSize(sub % texture_.mipLevels, &w, &h, &d);
  return uint64_t(Format_RowBytes(texture_.format, w)) * Format_RowCount(texture_.format, h) * d;
}
// The way to memory that may be written. It brings back newer contents from the backend, settles
// waiting work, and counts a change on each successful call, even when the caller goes on to read
// only. Out-of-range subresources give null.
uint8_t* Resource::SubresourceMemory(uint32_t sub) {
  if (sub >= SubresourceCount() || !memory_) return nullptr;
  // Comes first so that the waiting clears are laid over the fetched texels and not lost under
  // them.
  if (backendNewer_) FetchFromBackend();
  Raster_SettleClears(this);  // its waiting clears and the draws still to fill it
  ++changes_;
  return memory_ + offsets_[sub];
}
// Settles waiting work but neither fetches from the backend nor counts a change, so asking for the
// bytes does not itself make the resource look modified.
const uint8_t* Resource::MemoryForUpload(uint32_t sub) {
  if (sub >= SubresourceCount() || !memory_) return nullptr;
  Raster_SettleClears(this);
  return memory_ + offsets_[sub];
}
void Resource::FetchFromBackend() {
  if (!backendNewer_) return;
  // Cleared before the call, so a fetch that asks for this resource's memory through
  // SubresourceMemory does not come back here and recurse.
  backendNewer_ = false;
  if (g_backend && g_backend->fetch) g_backend->fetch(this);
}
// The pointer is stored as it is. Resources are not visited, so contents that exist on the old
// backend's side alone must be fetched before it is replaced.
void SetDeviceBackend(const DeviceBackend* backend) { g_backend = backend; }
const DeviceBackend* GetDeviceBackend() { return g_backend; }

// A view keeps its resource alive, so a caller may release the resource as soon as the view
// exists. The resource must not be null, which MakeView checks beforehand.
View::View(Kind kind, Resource* resource, const ViewDesc& desc) : Object(kind), resource_(resource), desc_(desc) {
  resource_->AddRef();
}
View::~View() { resource_->Release(); }

// ---- device ----------------------------------------------------------------------
Device::Device() : Object(kKindDevice) {}
Device::~Device() {
  // The device gives up its reference before the report is printed. A context that a caller still
  // holds survives this and shows up among the live objects.
  if (context_) context_->Release();
  Registry::Get().Report();
}

int32_t Device::RemovedReason() const { return g_removedReason; }

int32_t Device::CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Resource** out) {
  *out = nullptr;
  // Zero is refused here, so the size checks below work on a real size.
  if (desc.byteWidth == 0 || desc.byteWidth > (128u << 20)) {
    Invalid("buffer size 0 or above 128 MB");
    return kErrInvalidArg;
  }
  if ((desc.bindFlags & kBindConstantBuffer) && (desc.byteWidth % 16)) {
    Invalid("constant buffer size not a multiple of 16");
    return kErrInvalidArg;
  }
  if (desc.usage == kUsageImmutable && !(initial && initial->data)) {
    Invalid("immutable buffer without initial data");
    return kErrInvalidArg;
  }
  if (desc.usage == kUsageDynamic && !(desc.cpuAccess & kCpuWrite)) {
    Invalid("dynamic buffer without CPU write access");
    return kErrInvalidArg;
  }
  // The zero stride is tested first, which keeps the remainder from dividing by zero.
  if ((desc.miscFlags & kMiscBufferStructured) && (desc.structureStride == 0 || desc.byteWidth % desc.structureStride)) {
    Invalid("structured buffer stride");
    return kErrInvalidArg;
  }
  // From here on a failure calls Release, which deletes the half-made resource; its destructor
  // copes with null memory.
  Resource* r = new Resource(kKindBuffer, 0);
  r->buffer_ = desc;
  r->bytes_ = desc.byteWidth;
  r->memory_ = static_cast<uint8_t*>(std::calloc(1, desc.byteWidth));
  // One offset of zero lets SubresourceMemory treat a buffer like a texture with a single
  // subresource.
  r->offsets_ = new uint64_t[1]{0};
  if (!r->memory_) {
    r->Release();
    return kErrOutOfMemory;
  }
  // Copies byteWidth bytes, so the initial data must be at least that long. Without it the buffer
  // reads as zeros.
  if (initial && initial->data) std::memcpy(r->memory_, initial->data, desc.byteWidth);
  *out = r;
  return kOk;
}

int32_t Device::CreateTexture(uint32_t dimension, const TextureDesc& in, const SubresourceData* initial,
                              Resource** out) {
  *out = nullptr;
  TextureDesc desc = in;
  if (dimension < 1 || dimension > 3) return kErrInvalidArg;
  // Fields that the dimension does not use are forced to 1, so callers may leave them at zero and
  // the size arithmetic below holds for all three dimensions.
  if (dimension == 1) desc.height = 1;
  if (dimension != 3) desc.depth = 1;
  if (dimension == 3) desc.arraySize = 1;
  uint32_t dim = 1;
  // Must come before the layout is computed: an unsupported format has an element size of 0 and
  // would give an empty texture.
  if (Format_ElementBytes(desc.format, &dim) == 0) {
    Invalid("texture format the device cannot hold");
    return kErrInvalidArg;
  }
  const uint32_t limit = dimension == 3 ? 2048 : kMaxTextureSize2D;
  if (desc.width == 0 || desc.height == 0 || desc.depth == 0 || desc.width > limit || desc.height > limit ||
      desc.depth > limit || desc.arraySize == 0 || desc.arraySize > 2048) {
    Invalid("texture size or array size out of range");
    return kErrInvalidArg;
  }
  const uint32_t chain = FullChain(desc.width, desc.height, desc.depth);
  // Zero asks for the full chain down to a single texel; the stored description then holds the
  // real number.
  if (desc.mipLevels == 0) desc.mipLevels = chain;
  if (desc.mipLevels > chain) {
    Invalid("more mip levels than the size has");
    return kErrInvalidArg;
  }
  // arraySize counts faces, so a cube needs 6 and an array of two cubes needs 12.
  if ((desc.miscFlags & kMiscTextureCube) && (desc.arraySize % 6 || desc.width != desc.height)) {
    Invalid("cube texture not square or not six faces");
    return kErrInvalidArg;
  }
  if (desc.usage == kUsageImmutable && !(initial && initial->data)) {
    Invalid("immutable texture without initial data");
    return kErrInvalidArg;
  }
  if (desc.usage == kUsageStaging && desc.bindFlags) {
    Invalid("staging texture with bind flags");
    return kErrInvalidArg;
  }
  if ((desc.bindFlags & kBindDepthStencil) && (desc.bindFlags & kBindRenderTarget)) {
    Invalid("texture bound as target and depth");
    return kErrInvalidArg;
  }
  static const Kind kKinds[4] = {kKindBuffer, kKindTexture1D, kKindTexture2D, kKindTexture3D};
  // Indexed by dimension, so entry 0 of the table is never used here.
  Resource* r = new Resource(kKinds[dimension], dimension);
  r->texture_ = desc;
  const uint32_t subs = r->SubresourceCount();
  r->offsets_ = new uint64_t[subs];
  uint64_t total = 0;
  for (uint32_t s = 0; s < subs; ++s) {
    r->offsets_[s] = total;
    // Each subresource starts on a multiple of 16 bytes: one of 20 bytes takes 32, and the next
    // starts 32 further on. The resulting total also decides whether CopyResource accepts two
    // textures as alike.
    total += (r->SubresourceBytes(s) + 15) & ~uint64_t(15);
  }
  // Tested after the layout loop and before anything is allocated; the running total is 64-bit, so
  // it does not wrap on the way.
  if (total > (1ull << 31)) {
    r->Release();
    Invalid("texture larger than 2 GB");
    return kErrOutOfMemory;
  }
  r->bytes_ = total;
  // While written textures are committed, those of at most the screen's
  // texels (the screen-sized targets and their reduced copies, written whole
  // every frame) are committed now; a larger one (a shadow map or atlas) is
  // written where its draws reach, so its pages come with those writes.
  const bool written = (desc.bindFlags & (kBindRenderTarget | kBindDepthStencil | kBindUnorderedAccess)) != 0;
  const uint64_t texels = uint64_t(desc.width) * desc.height * desc.depth * desc.arraySize;
  const bool committing = CommitWrittenTextures() && written;
  // Until a swap chain has stored its size the limit is 0, so no texture is committed at creation.
  const bool commit = committing && texels <= g_commit.backBufferTexels.load(std::memory_order_relaxed);
  // Small pages are asked for just when committing is on and this texture is over the limit. With
  // committing off, a large texture still gets the huge-page advice.
  r->memory_ = TexelMemory(total, commit, committing && !commit, &r->mappedBytes_);
  if (!r->memory_) {
    r->Release();
    return kErrOutOfMemory;
  }
  if (initial) {
    for (uint32_t s = 0; s < subs; ++s) {
      // `initial` must have one entry for each subresource; an entry with null data leaves that
      // one zeroed.
      if (!initial[s].data) continue;
      uint32_t w, h, d;
      r->LevelSize(s % desc.mipLevels, &w, &h, &d);
      const uint32_t rowBytes = Format_RowBytes(desc.format, w), rows = Format_RowCount(desc.format, h);
      if (initial[s].rowPitch < rowBytes) {
        Invalid("initial data row pitch shorter than a row");
        r->Release();
        return kErrInvalidArg;
      }
      // A slice pitch of 0 means that slices follow one another directly. Rows count blocks for
      // block formats, so a 16-texel-high level of 4 by 4 blocks has 4 rows.
      const uint32_t slicePitch = initial[s].slicePitch ? initial[s].slicePitch : initial[s].rowPitch * rows;
      uint8_t* dst = r->memory_ + r->offsets_[s];
      // The source keeps its own pitches while the destination is tightly packed, so rows are
      // copied one at a time. Source padding after a row is never read.
      for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < rows; ++y)
          std::memcpy(dst + (uint64_t(z) * rows + y) * rowBytes,
                      static_cast<const uint8_t*>(initial[s].data) + uint64_t(z) * slicePitch +
                          uint64_t(y) * initial[s].rowPitch,
                      rowBytes);
    }
  }
  *out = r;
  return kOk;
}

namespace {
bool IsDepthFormat(uint32_t f) { return f == kFmtD32FloatS8X24Uint || f == kFmtD32Float || f == kFmtD16Unorm || f == 45; }
bool IsTypeless(uint32_t f) {
  return f == 1 || f == 5 || f == 9 || f == 15 || f == 19 || f == 23 || f == kFmtR8G8B8A8Typeless || f == 33 ||
         f == kFmtR32Typeless || f == 44 || f == 48 || f == kFmtR16Typeless || f == 60 || f == 70 || f == 73 ||
         f == 76 || f == 79 || f == 82 || f == 90 || f == 92 || f == 94 || f == kFmtBC7Typeless;
}
// Formats that view the same memory: equal element size and block shape.
bool Compatible(uint32_t a, uint32_t b) {
  // A texture can be viewed in another format of the same layout, which is how depth memory is
  // read by a shader through a colour format of equal element size.
  uint32_t da = 1, db = 1;
  return Format_ElementBytes(a, &da) == Format_ElementBytes(b, &db) && da == db;
}
}  // namespace

struct ViewMaker {
  // Lets the free function MakeView reach View's constructor.
  static View* Make(Kind kind, Resource* r, const ViewDesc& d) { return new View(kind, r, d); }
};
namespace {
// The shared path behind the four Create...View calls. It checks the resource and the request,
// replaces the "rest of it" values by real numbers, and so leaves a stored description that later
// code can use without knowing the defaults.
int32_t MakeView(Kind kind, uint32_t bindFlag, Resource* resource, const ViewDesc* in, View** out) {
  *out = nullptr;
  // The registry is asked before the resource is touched, so a released pointer is reported
  // without being read.
  if (!resource || !Registry::Get().Alive(resource)) {
    Invalid("view over a released or null resource");
    return kErrInvalidArg;
  }
  const uint32_t bind = resource->IsBuffer() ? resource->Buffer().bindFlags : resource->Texture().bindFlags;
  if (!(bind & bindFlag)) {
    Invalid("view of a resource not bound for it");
    return kErrInvalidArg;
  }
  ViewDesc d = in ? *in : ViewDesc{};
  // Without a description the view covers the whole resource: all mips, and, through the zeros of
  // the other fields, the resource's own format and all its slices.
  if (!in) d.mipLevels = 0xFFFFFFFFu;
  if (!resource->IsBuffer()) {
    const TextureDesc& t = resource->Texture();
    if (d.format == 0) {
      // A typeless format says how large the texels are but not how to read them, so the caller
      // has to choose.
      if (IsTypeless(t.format)) {
        Invalid("view of a typeless texture without a format");
        return kErrInvalidArg;
      }
      d.format = t.format;
    }
    if (!Compatible(d.format, t.format)) {
      Invalid("view format incompatible with the texture");
      return kErrInvalidArg;
    }
    // Runs after a missing format has been filled in, so a depth texture viewed for a shader must
    // have its colour format named explicitly.
    if (kind != kKindDepthView && IsDepthFormat(d.format)) {
      Invalid("depth format in a colour or shader view");
      return kErrInvalidArg;
    }
    if (kind == kKindDepthView && !IsDepthFormat(d.format)) {
      Invalid("depth view without a depth format");
      return kErrInvalidArg;
    }
    // Zero and all ones both mean the remaining mips: with 5 levels and a first mip of 2 the view
    // gets 3.
    if (d.mipLevels == 0xFFFFFFFFu || d.mipLevels == 0) d.mipLevels = t.mipLevels - d.mostDetailedMip;
    if (d.mostDetailedMip + d.mipLevels > t.mipLevels) {
      Invalid("view mips past the texture's");
      return kErrInvalidArg;
    }
    // A count of 0 takes the slices from firstSlice to the end.
    if (d.sliceCount == 0) d.sliceCount = t.arraySize - d.firstSlice;
    if (d.firstSlice + d.sliceCount > t.arraySize) {
      Invalid("view slices past the texture's");
      return kErrInvalidArg;
    }
    if (d.dimension == kViewTextureCube && !(t.miscFlags & kMiscTextureCube)) {
      Invalid("cube view of a texture that is not a cube");
      return kErrInvalidArg;
    }
  } else if (d.elementCount) {
    // Buffers without a structure stride are measured in 16-byte elements: first element 2 with 6
    // elements needs (2 + 6) * 16 = 128 bytes. A count of 0 skips the range check.
    const uint32_t stride = resource->Buffer().structureStride ? resource->Buffer().structureStride : 16;
    if (uint64_t(d.firstElement + d.elementCount) * stride > resource->Buffer().byteWidth) {
      Invalid("buffer view past the buffer");
      return kErrInvalidArg;
    }
  }
  *out = ViewMaker::Make(kind, resource, d);
  return kOk;
}
}  // namespace

int32_t Device::CreateShaderView(Resource* r, const ViewDesc* d, View** out) {
  return MakeView(kKindShaderView, kBindShaderResource, r, d, out);
}
int32_t Device::CreateTargetView(Resource* r, const ViewDesc* d, View** out) {
  return MakeView(kKindTargetView, kBindRenderTarget, r, d, out);
}
int32_t Device::CreateDepthView(Resource* r, const ViewDesc* d, View** out) {
  return MakeView(kKindDepthView, kBindDepthStencil, r, d, out);
}
int32_t Device::CreateUnorderedView(Resource* r, const ViewDesc* d, View** out) {
  return MakeView(kKindUnorderedView, kBindUnorderedAccess, r, d, out);
}

int32_t Device::CreateRasterizerState(const RasterizerDesc& desc, State** out) {
  *out = nullptr;
  if (desc.fillMode < 2 || desc.fillMode > 3 || desc.cullMode < 1 || desc.cullMode > 3) {
    Invalid("rasterizer fill or cull mode");
    return kErrInvalidArg;
  }
  State* s = new State(kKindRasterizerState);
  // The state's kind tells which member of u_ is filled, so it must be read according to that
  // kind.
  s->u_.rasterizer = desc;
  *out = s;
  return kOk;
}
int32_t Device::CreateDepthStencilState(const DepthStencilDesc& desc, State** out) {
  *out = nullptr;
  if (desc.depthFunc < 1 || desc.depthFunc > 8 || desc.depthWriteMask > 1) {
    Invalid("depth comparison or write mask");
    return kErrInvalidArg;
  }
  State* s = new State(kKindDepthStencilState);
  s->u_.depth = desc;
  *out = s;
  return kOk;
}
int32_t Device::CreateBlendState(const BlendDesc& desc, State** out) {
  *out = nullptr;
  // All targets are checked, also when one is in use, so a caller has to fill every entry: zeroed
  // factors are refused.
  for (const BlendTargetDesc& t : desc.targets) {
    if (t.src < 1 || t.src > 19 || t.dest < 1 || t.dest > 19 || t.op < 1 || t.op > 5) {
      Invalid("blend factor or operation");
      return kErrInvalidArg;
    }
  }
  State* s = new State(kKindBlendState);
  s->u_.blend = desc;
  *out = s;
  return kOk;
}
int32_t Device::CreateSamplerState(const SamplerDesc& desc, State** out) {
  *out = nullptr;
  if (desc.addressU < 1 || desc.addressU > 5 || desc.addressV < 1 || desc.addressV > 5 || desc.addressW < 1 ||
      desc.addressW > 5 || desc.maxAnisotropy > 16) {
    Invalid("sampler address mode or anisotropy");
    return kErrInvalidArg;
  }
  State* s = new State(kKindSamplerState);
  s->u_.sampler = desc;
  *out = s;
  return kOk;
}
int32_t Device::CreateShader(uint32_t stage, const void* code, uint32_t size, Shader** out) {
  *out = nullptr;
  if (stage >= kStageCount || !code || size < 4) {
    Invalid("shader without a blob");
    return kErrInvalidArg;
  }
  // The table fixes the order of the stages: pixel, vertex, compute.
  static const Kind kKinds[3] = {kKindPixelShader, kKindVertexShader, kKindComputeShader};
  // The shader gets the hash and size of the blob, not the blob itself, so the caller's code need
  // not outlive this call.
  Shader* s = new Shader(kKinds[stage], HashBytes(code, size), size);
  const uint8_t* b = static_cast<const uint8_t*>(code);
  // A blob that starts with OVSH names its program in the fifth byte. Any other blob is still
  // accepted, and program_ is then not set here.
  if (size >= 5 && b[0] == 'O' && b[1] == 'V' && b[2] == 'S' && b[3] == 'H') s->program_ = b[4];
  *out = s;
  return kOk;
}
int32_t Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, uint32_t size,
                                  InputLayout** out) {
  *out = nullptr;
  // The shader blob must be present and at least 4 bytes long, but its contents are not compared
  // with the elements.
  if (!elements || count == 0 || count > 32 || !code || size < 4) {
    Invalid("input layout without elements or shader blob");
    return kErrInvalidArg;
  }
  InputLayout* l = new InputLayout();
  l->count_ = count;
  for (uint32_t i = 0; i < count; ++i) {
    const InputElementDesc& e = elements[i];
    uint32_t dim = 1;
    const uint32_t bytes = Format_ElementBytes(e.format, &dim);
    // A block format cannot feed a vertex, so an element must be made of single texels as well as
    // have a known size.
    if (!e.semanticName || e.inputSlot >= 16 || bytes == 0 || dim != 1) {
      l->Release();
      Invalid("input element name, slot or format");
      return kErrInvalidArg;
    }
    if (!e.perInstance && e.stepRate != 0) {
      l->Release();
      Invalid("a per-vertex input element with an instance step rate");
      return kErrInvalidArg;
    }
    if (e.perInstance) {
      if (l->strides_[e.inputSlot] && !l->perInstance_[e.inputSlot]) {
        l->Release();
        Invalid("per-vertex and per-instance elements in one input slot");
        return kErrInvalidArg;
      }
      l->perInstance_[e.inputSlot] = true;
      l->stepRates_[e.inputSlot] = e.stepRate;
    }
    uint32_t& stride = l->strides_[e.inputSlot];
    // An offset of all ones places the element right after the furthest byte used so far in its
    // slot. A 12-byte element followed by an 8-byte one lands at 12 and raises the slot's stride
    // to 20.
    const uint32_t at = e.byteOffset == 0xFFFFFFFFu ? stride : e.byteOffset;
    // Taking the larger value keeps the stride right when elements are listed out of order or
    // overlap.
    stride = MaxU(stride, at + bytes);
  }
  *out = l;
  return kOk;
}
int32_t Device::CreateQuery(uint32_t type, Query** out) {
  *out = nullptr;
  if (type != kQueryEvent) return kErrInvalidArg;
  *out = new Query();
  return kOk;
}

// A new object on each call, owned by the caller and released by them.
Adapter* Device::GetAdapter() { return new Adapter(); }

int32_t CreateDevice(const int32_t* levels, uint32_t levelCount, Device** device, int32_t* level,
                     Context** context) {
  // Read here rather than at start-up, so a test that sets the level beforehand wins.
  ReadLevelFromEnv();
  if (device) *device = nullptr;
  if (context) *context = nullptr;
  if (g_ctl.createResult < 0) return g_ctl.createResult;
  // Success without a device: callers have to test the pointer and not just the result.
  if (g_ctl.deviceless) return kOk;
  int32_t chosen = 0;
  // The list is in the caller's order of preference, and the first entry not above the supported
  // level wins. With level 10_1 supported, a list of 11_0, 10_1, 10_0 gives 10_1.
  for (uint32_t i = 0; i < levelCount && !chosen; ++i)
    if (levels[i] <= g_ctl.level) chosen = levels[i];
  if (!chosen) return kErrFail;
  Device* d = new Device();
  d->level_ = chosen;
  d->context_ = new Context();
  // A new device starts clean, whatever state the previous one ended in.
  g_removedReason = kOk;
  g_fullscreen = false;
  if (level) *level = chosen;
  // The device keeps its own reference to the context until it goes.
  if (context) {
    d->context_->AddRef();
    *context = d->context_;
  }
  if (device) *device = d;
  else d->Release();
  return kOk;
}

// ---- adapter, output, factory, swap chain ---------------------------------------
AdapterDesc Adapter::Desc() const {
  AdapterDesc d{};
  const char* name = "Quillfen render stand-in";
  // Stops after 127 characters, and the zeroed structure supplies the terminator.
  for (uint32_t i = 0; name[i] && i < 127; ++i) d.description[i] = char16_t(name[i]);
  d.vendorId = 0x1414;
  d.dedicatedVideoMemory = g_ctl.videoMemory;
  d.sharedSystemMemory = 1ull << 30;
  return d;
}
int32_t Adapter::EnumOutputs(uint32_t index, Output** out) {
  *out = nullptr;
  if (index != 0) return kErrNotFound;
  *out = new Output();
  return kOk;
}
int32_t Adapter::DriverVersion(uint64_t* version) const {
  *version = (uint64_t(10) << 48) | (uint64_t(18) << 32) | 1;
  return kOk;
}
Factory* Adapter::GetFactory() { return new Factory(); }

int32_t Output::GetDisplayModeList(uint32_t format, uint32_t flags, uint32_t* count, ModeDesc* out) {
  if (!count) return kErrInvalidArg;
  if (g_ctl.modesFail) return kErrInvalidCall;
  std::vector<ModeDesc> modes;
  // An unlisted format is not an error: the answer is kOk with no modes.
  const bool listed = format == kFmtR8G8B8A8Unorm || format == kFmtR8G8B8A8UnormSrgb ||
                      format == kFmtB8G8R8A8Unorm || format == kFmtB8G8R8A8UnormSrgb ||
                      format == kFmtR10G10B10A2Unorm;
  if (listed) {
    if (g_ctl.customModes) {
      for (const ModeDesc& m : g_ctl.modes) modes.push_back(m);
    } else {
      PlatDisplayMode pm;
      for (uint32_t i = 0; PlatDisplay_EnumMode(kPlatMonitorId, i, &pm); ++i) {
        // Modes of another colour depth or without a real size are passed over; the rest are
        // offered at 60 Hz.
        if (pm.bitsPerPixel != 32 || pm.width <= 0 || pm.height <= 0) continue;
        modes.push_back(ModeDesc{uint32_t(pm.width), uint32_t(pm.height), 60, 1, 0, pm.interlaced ? 2u : 1u, 0});
      }
    }
  }
  uint32_t n = 0;
  // Called with `out` null it counts the modes; called with a buffer, *count is the capacity on
  // entry and the number written on return. A buffer that is too small cuts the list short and
  // still answers kOk. The loop works on copies, so writing the format leaves the source list
  // alone.
  for (ModeDesc m : modes) {
    if (m.scanlineOrdering >= 2 && !(flags & kEnumInterlaced)) continue;
    if (out) {
      if (n >= *count) break;
      m.format = format;
      out[n] = m;
    }
    ++n;
  }
  *count = n;
  return kOk;
}

int32_t Factory::CreateSwapChain(Device* device, const SwapChainDesc& desc, SwapChain** out) {
  *out = nullptr;
  // The null device is tested first. The buffer count is checked and remembered, but one back
  // buffer is made whatever it says.
  if (!device || desc.bufferCount < 1 || desc.bufferCount > 8 || !PlatWindow_Exists(desc.window) ||
      desc.sampleCount != 1) {
    Invalid("swap chain without a device, window or with a bad buffer or sample count");
    return kErrInvalidCall;
  }
  SwapChain* s = new SwapChain(device, desc);
  if (!s->MakeBackBuffer()) {
    // Releasing the chain also returns the device reference that its constructor took.
    s->Release();
    return kErrInvalidArg;
  }
  *out = s;
  return kOk;
}

SwapChain::SwapChain(Device* device, const SwapChainDesc& desc)
    : Object(kKindSwapChain), device_(device), desc_(desc) {
  device_->AddRef();
  if (desc_.mode.width == 0 || desc_.mode.height == 0) {
    // A width or height of 0 is taken from the window, each on its own, with 8 standing in when
    // the window reports no size.
    int32_t w = 0, h = 0;
    PlatWindow_GetSize(desc.window, &w, &h);
    if (!desc_.mode.width) desc_.mode.width = uint32_t(w > 0 ? w : 8);
    if (!desc_.mode.height) desc_.mode.height = uint32_t(h > 0 ? h : 8);
  }
}
SwapChain::~SwapChain() {
  if (back_) back_->Release();
  device_->Release();
}
bool SwapChain::MakeBackBuffer() {
  // The old buffer goes before the new one is made, so both never exist for this chain at once. If
  // creation fails the chain has no back buffer, and GetBuffer answers an error.
  if (back_) back_->Release();
  back_ = nullptr;
  TextureDesc t{};
  t.width = desc_.mode.width;
  t.height = desc_.mode.height;
  t.depth = 1;
  t.mipLevels = 1;
  t.arraySize = 1;
  t.format = desc_.mode.format;
  t.sampleCount = 1;
  t.bindFlags = kBindRenderTarget | ((desc_.usage & 0x10) ? kBindShaderResource : 0);
  // Stored before the texture is created, so the back buffer itself falls within the limit
  // CreateTexture compares against.
  g_commit.backBufferTexels.store(uint64_t(t.width) * t.height, std::memory_order_relaxed);
  Resource* r = nullptr;
  if (device_->CreateTexture(2, t, nullptr, &r) < 0) return false;
  r->SetName("back buffer");
  back_ = r;
  return true;
}
int32_t SwapChain::GetDesc(SwapChainDesc* out) const {
  *out = desc_;
  // The remembered description keeps its old value; the live state comes from the shared
  // fullscreen flag.
  out->windowed = g_fullscreen ? 0 : 1;
  return kOk;
}
int32_t SwapChain::GetBuffer(uint32_t index, Resource** out) {
  *out = nullptr;
  if (index != 0 || !back_) return kErrInvalidArg;
  // The caller gets a reference of their own, and ResizeBuffers refuses until it has been
  // released.
  back_->AddRef();
  *out = back_;
  return kOk;
}
namespace {
PresentSink g_presentSink = nullptr;

// The back buffer's pixels through a staging copy, as a reader of the
// buffer would take them (pending clears resolved by the copy).
void PresentToSink(Device* device, Context* c, Resource* back) {
  // Runs just when a sink is installed and the rasteriser is on; otherwise Present does no
  // copying.
  if (!g_presentSink || !c || !back || !Raster_On()) return;
  const TextureDesc& bd = back->Texture();
  TextureDesc d{bd.width, bd.height, 1, 1, 1, kFmtR8G8B8A8Unorm, 1, 0, kUsageStaging, 0, kCpuRead, 0};
  Resource* staging = nullptr;
  if (device->CreateTexture(2, d, nullptr, &staging) < 0 || !staging) return;
  c->CopyResource(staging, back);
  Mapped m{};
  if (c->Map(staging, 0, kMapRead, &m) >= 0 && m.data) {
    g_presentSink(static_cast<const uint8_t*>(m.data), bd.width, bd.height, m.rowPitch);
    c->Unmap(staging, 0);
  }
  // The sink's pointer leads into this staging texture, so it must not be kept after the sink
  // returns.
  staging->Release();
}
}  // namespace

void SetPresentSink(PresentSink sink) { g_presentSink = sink; }

int32_t SwapChain::Present(uint32_t, uint32_t) {
  Context* c = device_->ImmediateContext();
  // Before EndFrame, so the sink sees the finished picture while the frame's records are still the
  // current ones.
  PresentToSink(device_, c, back_);
  // The frame ends even when the present is about to report a failure, so its records always move
  // to the last frame.
  if (c) c->EndFrame();
  ++presents_;
  if (g_ctl.presentResult < 0) {
    // Latched at the failing present, which is the moment from which RemovedReason tells of the
    // loss.
    g_removedReason = g_ctl.removedReason;
    return g_ctl.presentResult;
  }
  return kOk;
}
int32_t SwapChain::ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, uint32_t format, uint32_t) {
  // The chain's own reference is one, so anything above it is an outside holder. A view of the
  // buffer counts as well, and a view that is bound is kept alive by the context.
  if (back_ && back_->RefCount() > 1) {
    Invalid("ResizeBuffers while the back buffer is still referenced");
    return kErrInvalidCall;
  }
  // Zero keeps the present value of each field, so a call with all zeros just makes a fresh buffer
  // of the same shape.
  if (count) desc_.bufferCount = count;
  if (width) desc_.mode.width = width;
  if (height) desc_.mode.height = height;
  if (format) desc_.mode.format = format;
  return MakeBackBuffer() ? kOk : kErrInvalidArg;
}
// The window keeps its place and takes a client area of the mode's size, so
// the size the window then reports is the one asked for.
int32_t SwapChain::ResizeTarget(const ModeDesc& mode) {
  // A missing size or a window that has gone leaves nothing to do, and that counts as success.
  if (mode.width == 0 || mode.height == 0 || !PlatWindow_Exists(desc_.window)) return kOk;
  PlatRect at{};
  PlatWindow_GetWindowRect(desc_.window, &at);
  const PlatRect outer =
      PlatWindow_AdjustRect(PlatRect{0, 0, int32_t(mode.width), int32_t(mode.height)}, PlatWindow_Style(desc_.window));
  // The adjusted rectangle usually starts at negative coordinates because of the frame, so the
  // outer size is the difference of its edges and not its right and bottom.
  PlatWindow_SetPos(desc_.window, PlatWindow_IsTopmost(desc_.window), at.left, at.top, outer.right - outer.left,
                    outer.bottom - outer.top, 0);
  return kOk;
}
int32_t SwapChain::SetFullscreenState(bool fullscreen, Output*) {
  // The forced failure applies to entering fullscreen; leaving it still works.
  if (g_ctl.fullscreenFails && fullscreen) return kErrNotFound;
  // Just the flag changes: the window is neither moved nor resized here.
  g_fullscreen = fullscreen;
  return kOk;
}
int32_t SwapChain::GetFullscreenState(bool* fullscreen) const {
  *fullscreen = g_fullscreen;
  return kOk;
}
int32_t SwapChain::GetContainingOutput(Output** out) {
  *out = new Output();
  return kOk;
}

// ---- test controls ---------------------------------------------------------------
void TestSetFeatureLevel(int32_t level) {
  // Marks the environment as read, so CreateDevice does not replace the level the test chose.
  g_ctl.levelFromEnv = true;
  g_ctl.level = level;
}
void TestSetCreateResult(int32_t result, bool deviceless) {
  g_ctl.createResult = result;
  g_ctl.deviceless = deviceless;
}
void TestSetPresentResult(int32_t result, int32_t removedReason) {
  g_ctl.presentResult = result;
  g_ctl.removedReason = removedReason;
}
void TestSetFullscreenFails(bool fails) { g_ctl.fullscreenFails = fails; }
void TestSetQueryBusy(uint32_t times) { g_ctl.queryBusy = times; }
void TestSetAdapterMemory(uint64_t bytes) { g_ctl.videoMemory = bytes; }
void TestSetModes(const ModeDesc* modes, uint32_t count, bool enumerationFails) {
  // A non-null list with a count of 0 means a display without modes, while a null list returns to
  // the platform's own.
  g_ctl.customModes = modes != nullptr;
  g_ctl.modes.assign(modes, modes + (modes ? count : 0));
  g_ctl.modesFail = enumerationFails;
}
void TestReset() {
  // Controls, error count and reported states go back to their defaults. Sinks, the lock check,
  // the backend and live objects are left as they are.
  Raster_ForgetSkippedDraws();
  g_ctl = Controls();
  // Keeps the environment out after a reset, so tests run at the default level unless they choose
  // another.
  g_ctl.levelFromEnv = true;
  g_validation = 0;
  g_removedReason = kOk;
  g_fullscreen = false;
}

// ---- the context ------------------------------------------------------------------
struct Context::Frames {
  // Records of the frame being built and of the one before it.
  std::vector<DrawRecord> current, last;
};

void Context::SetLockCheck(LockCheck check) { g_lockCheck = check; }

Context::Context() : Object(kKindContext), frames_(new Frames()) {}
Context::~Context() {
  // ClearAll rather than ClearState, so destroying a context does not run the lock check. Bound
  // objects lose their references here.
  ClearAll();
  delete frames_;
}

namespace {
template <class T>
void Swap(T*& slot, T* value) {
  if (slot == value) return;
  // The new object gains its reference before the old one loses its own. Releasing the old one can
  // destroy further objects, and the new one must not be among them.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}
// Null is usable because binding null is how a slot is emptied. The registry is asked before the
// pointer is followed.
bool Usable(const Object* o) {
  if (!o || Registry::Get().Alive(o)) return true;
  Invalid("a released object was bound");
  return false;
}
}  // namespace

void Context::Record(const DrawRecord& r) {
  // A frame keeps at most 16384 records; later ones are dropped without a message so that memory
  // stays bounded.
  if (frames_->current.size() < 16384) frames_->current.push_back(r);
}
DrawRecord* Context::NewRecord() {
  // Null once the frame is full, so callers have to test the result before filling it.
  if (frames_->current.size() >= 16384) return nullptr;
  return &frames_->current.emplace_back();  // zeroed, as DrawRecord{}
}
void Context::EndFrame() {
  // Swapping and then clearing reuses the storage of the two vectors from frame to frame instead
  // of allocating it anew.
  frames_->last.swap(frames_->current);
  frames_->current.clear();
  draws_ = 0;
}
const DrawRecord* Context::Records(uint32_t* count, bool lastFrame) const {
  const std::vector<DrawRecord>& v = lastFrame ? frames_->last : frames_->current;
  *count = uint32_t(v.size());
  // Points into the vector itself, so it must not be kept across another recorded call or
  // EndFrame.
  return v.data();
}

void Context::SetShaderResources(uint32_t stage, uint32_t slot, uint32_t count, View* const* views) {
  CheckLock();
  if (stage >= kStageCount || slot + count > kShaderViewSlots) return;
  for (uint32_t i = 0; i < count; ++i) {
    // A null array empties the whole range.
    View* v = views ? views[i] : nullptr;
    // A released view leaves the slot as it was, unlike a view of a bound target, which empties it
    // below.
    if (!Usable(v)) continue;
    if (v) {
      // A texture must not be read while it is drawn to, so the target binding wins and the shader
      // slot ends up empty. SetRenderTargets settles the opposite order through Unhazard.
      for (View* t : targets_)
        if (t && t->GetResource() == v->GetResource()) {
          Invalid("a shader view of a bound render target");
          v = nullptr;
        }
    }
    Swap(views_[stage][slot + i], v);
    // One past the highest slot used so far in this stage. The unbinding searches stop there, so
    // it must cover each filled slot; it shrinks only in ClearAll.
    if (views_[stage][slot + i] && slot + i + 1 > viewsEnd_[stage]) viewsEnd_[stage] = slot + i + 1;
    // One record for each slot reached, also when null was bound.
    if (DrawRecord* r = NewRecord()) {
      r->op = kRecBind;
      r->stage = uint8_t(stage);
      r->slot = uint16_t(slot + i);
    }
  }
}
void Context::SetConstantBuffers(uint32_t stage, uint32_t slot, uint32_t count, Resource* const* buffers) {
  CheckLock();
  if (stage >= kStageCount || slot + count > kConstantSlots) return;
  for (uint32_t i = 0; i < count; ++i) {
    Resource* b = buffers ? buffers[i] : nullptr;
    if (!Usable(b)) continue;
    // A buffer made for another purpose is reported and the earlier binding stays in place.
    if (b && (!b->IsBuffer() || !(b->Buffer().bindFlags & kBindConstantBuffer))) {
      Invalid("a resource bound as constants that is not a constant buffer");
      continue;
    }
    Swap(constants_[stage][slot + i], b);
  }
}
void Context::SetSamplers(uint32_t stage, uint32_t slot, uint32_t count, State* const* samplers) {
  CheckLock();
  if (stage >= kStageCount || slot + count > kSamplerSlots) return;
  for (uint32_t i = 0; i < count; ++i) {
    State* s = samplers ? samplers[i] : nullptr;
    if (Usable(s)) Swap(samplers_[stage][slot + i], s);
  }
}
void Context::SetShader(uint32_t stage, Shader* shader) {
  CheckLock();
  if (stage < kStageCount && Usable(shader)) Swap(shaders_[stage], shader);
}
void Context::SetVertexBuffers(uint32_t slot, uint32_t count, Resource* const* buffers, const uint32_t* strides,
                               const uint32_t* offsets) {
  CheckLock();
  if (slot + count > kVertexSlots) return;
  for (uint32_t i = 0; i < count; ++i) {
    Resource* b = buffers ? buffers[i] : nullptr;
    if (!Usable(b)) continue;
    Swap(vertex_[slot + i], b);
    // Strides and offsets belong to the binding and not to the buffer, so they are stored even
    // when the same buffer is bound again.
    strides_[slot + i] = strides ? strides[i] : 0;
    offsets_[slot + i] = offsets ? offsets[i] : 0;
  }
}
void Context::SetIndexBuffer(Resource* buffer, uint32_t format, uint32_t offset) {
  CheckLock();
  if (!Usable(buffer)) return;
  Swap(index_, buffer);
  indexFormat_ = format;
  indexOffset_ = offset;
}
void Context::SetInputLayout(InputLayout* layout) {
  CheckLock();
  if (Usable(layout)) Swap(layout_, layout);
}
void Context::SetTopology(uint32_t topology) {
  CheckLock();
  topology_ = topology;
}
void Context::SetRasterizerState(State* state) {
  CheckLock();
  if (Usable(state)) Swap(rasterizer_, state);
}
// The two unnamed arguments are accepted and not kept.
void Context::SetBlendState(State* state, const float*, uint32_t) {
  CheckLock();
  if (Usable(state)) Swap(blend_, state);
}
void Context::SetDepthStencilState(State* state, uint32_t stencilRef) {
  CheckLock();
  if (!Usable(state)) return;
  Swap(depthState_, state);
  stencilRef_ = stencilRef;
}
void Context::SetUnorderedViews(uint32_t slot, uint32_t count, View* const* views) {
  CheckLock();
  if (slot + count > kUnorderedSlots) return;
  for (uint32_t i = 0; i < count; ++i) {
    View* v = views ? views[i] : nullptr;
    if (!Usable(v)) continue;
    if (v && v->ObjectKind() != kKindUnorderedView) {
      Invalid("a view bound as unordered access that is not an unordered-access view");
      continue;
    }
    Swap(unordered_[slot + i], v);
  }
}
void Context::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) {
  CheckLock();
  // Reported but not refused: the record is still written, with a hash of 0.
  if (!shaders_[kStageCompute]) Invalid("a dispatch without a compute shader");
  DrawRecord r{};
  r.op = kRecDispatch;
  r.shaders[kStageCompute] = shaders_[kStageCompute] ? shaders_[kStageCompute]->Hash() : 0;
  r.groups[0] = groupsX;
  r.groups[1] = groupsY;
  r.groups[2] = groupsZ;
  r.unorderedView0 = unordered_[0];
  Record(r);
  if (Raster_On()) {
    // The backend's dispatch leaves its results on its side, newer than the
    // memory, as its draws do.
    if (g_backend && g_backend->dispatch) Raster_FinishDraws();
    if (g_backend && g_backend->dispatch && g_backend->dispatch(this, r.groups)) return;
    // The backend declined, so its newer contents are brought back to memory before the rasteriser
    // works on them, and the results are marked as changed afterwards.
    FetchBound();
    Raster_Dispatch(this, groupsX, groupsY, groupsZ);
    TouchTargets();
  }
}
void Context::SetViewports(uint32_t count, const Viewport* viewports) {
  CheckLock();
  // Viewports beyond 16 are ignored. `viewports` may be null only when the count is 0.
  viewportCount_ = count > 16 ? 16 : count;
  for (uint32_t i = 0; i < viewportCount_; ++i) viewports_[i] = viewports[i];
}
void Context::SetScissorRects(uint32_t count, const ScissorRect* rects) {
  CheckLock();
  // Just the first rectangle is kept; a null array or a count of 0 removes the scissor.
  scissorCount_ = rects && count ? 1 : 0;
  if (scissorCount_) scissor_ = rects[0];
}
// Removes the resource from the shader slots of all stages without a message; target, depth and
// unordered bindings stay.
void Context::UnbindViewsOf(Resource* resource) {
  if (!resource) return;
  for (uint32_t s = 0; s < kStageCount; ++s)
    for (uint32_t k = 0; k < viewsEnd_[s]; ++k)
      if (View*& v = views_[s][k]; v && v->GetResource() == resource) {
        v->Release();
        v = nullptr;
      }
}
// Like UnbindViewsOf, but each slot found counts as a validation error, because the caller was
// about to draw into something still bound for reading.
void Context::Unhazard(Resource* target) {
  for (uint32_t s = 0; s < kStageCount; ++s)
    for (uint32_t k = 0; k < viewsEnd_[s]; ++k)
      if (View*& v = views_[s][k]; v && v->GetResource() == target) {
        char what[160];
        std::snprintf(what, sizeof what, "render target \"%s\" was still bound as a shader view (stage %u, slot %u); unbound",
                      target->Name(), s, k);
        Invalid(what);
        v->Release();
        v = nullptr;
      }
}
void Context::SetRenderTargets(uint32_t count, View* const* targets, View* depth) {
  CheckLock();
  if (count > kTargetSlots) count = kTargetSlots;
  // Goes through all the slots, so those at or past `count` are emptied and no target stays behind
  // from the previous pass.
  for (uint32_t i = 0; i < kTargetSlots; ++i) {
    View* t = (targets && i < count) ? targets[i] : nullptr;
    if (!Usable(t)) t = nullptr;
    if (t && t->ObjectKind() != kKindTargetView) {
      Invalid("a view bound as target that is not a target view");
      t = nullptr;
    }
    // Shader bindings of the same texture are removed before it becomes a target, which keeps the
    // rule that SetShaderResources also guards.
    if (t) Unhazard(t->GetResource());
    Swap(targets_[i], t);
  }
  if (!Usable(depth)) depth = nullptr;
  if (depth && depth->ObjectKind() != kKindDepthView) depth = nullptr;
  // A read-only depth view may stay bound for shaders at the same time, since the draws do not
  // write it.
  if (depth && !(depth->Desc().flags & kViewReadOnlyDepth)) Unhazard(depth->GetResource());
  Swap(depth_, depth);
}
void Context::ClearRenderTarget(View* target, const float colour[4]) {
  CheckLock();
  if (!target || !Usable(target)) return;
  Resource* r = target->GetResource();
  const uint32_t f = target->Desc().format;
  // Draws still waiting in the rasteriser were issued before this clear, so they must land before
  // the backend clears or they would show on top of it.
  if (Raster_On() && g_backend && g_backend->clearTarget) Raster_FinishDraws();
  if (Raster_On() && g_backend && g_backend->clearTarget && g_backend->clearTarget(target, colour)) {
    DrawRecord rec{};
    rec.op = kRecClear;
    auto to8 = [](float v) { return uint8_t(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
    // The colour is packed as alpha, red, green, blue from the top byte down. Red 1, green 0.5,
    // blue 0, alpha 1 gives 255, 128, 0, 255, packed as 0xFFFF8000.
    rec.count = uint32_t(to8(colour[3])) << 24 | uint32_t(to8(colour[0])) << 16 | uint32_t(to8(colour[1])) << 8 |
                to8(colour[2]);
    Record(rec);
    return;
  }
  // Besides giving the pointer, this brings back backend contents, settles earlier work and counts
  // the change, so the fill below is the newest write.
  uint8_t* mem = r->SubresourceMemory(target->Desc().mostDetailedMip);
  auto to8 = [](float v) { return uint8_t(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
  const uint8_t c[4] = {to8(colour[0]), to8(colour[1]), to8(colour[2]), to8(colour[3])};
  if (mem && (f == kFmtR8G8B8A8Unorm || f == kFmtR8G8B8A8UnormSrgb)) {
    const uint64_t n = r->SubresourceBytes(target->Desc().mostDetailedMip) / 4;
    for (uint64_t i = 0; i < n; ++i) std::memcpy(mem + i * 4, c, 4);
  } else if (Raster_On()) {
    Raster_ClearColour(target, colour);
    r->MarkChanged();
  }
  DrawRecord rec{};
  rec.op = kRecClear;
  rec.count = uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
  Record(rec);
}
void Context::ClearDepthStencil(View* depth, uint32_t flags, float value, uint8_t stencil) {
  CheckLock();
  if (!depth || !Usable(depth)) return;
  // Flag 1 clears the depth, 2 the stencil.
  if (Raster_On()) {
    if (g_backend && g_backend->clearDepth) Raster_FinishDraws();
    const bool byBackend = g_backend && g_backend->clearDepth &&
                           g_backend->clearDepth(depth, (flags & 1) != 0, value, (flags & 2) != 0, stencil);
    if (!byBackend) {
      // The clear may touch depth or stencil alone, so the part that is kept has to be current in
      // memory first.
      depth->GetResource()->FetchFromBackend();
      Raster_ClearDepth(depth, (flags & 1) != 0, value, (flags & 2) != 0, stencil);
      depth->GetResource()->MarkChanged();
    }
  }
  // Recorded with a count of 0, since a depth clear has no colour to report.
  DrawRecord rec{};
  rec.op = kRecClear;
  Record(rec);
}

namespace {
void SnapshotConstants(Resource* b, uint32_t* bytes, uint8_t* out) {
  *bytes = 0;
  if (!b) return;
  // Keeps the first 256 bytes at most, so a record has a fixed size however large the buffer is.
  const uint32_t n = b->Buffer().byteWidth < 256 ? b->Buffer().byteWidth : 256;
  std::memcpy(out, b->SubresourceMemory(0), n);
  *bytes = n;
}
}  // namespace

// Checks what is bound, counts the draw and snapshots the state. Its findings are reports: the
// caller goes on to draw. The indexed draws call it with zeros and then write their own numbers
// into the record.
void Context::RecordDraw(uint32_t vertexCount, uint32_t start) {
  CheckLock();
  for (uint32_t s = 0; s < kVertexSlots; ++s) {
    // Slots the layout does not read are skipped, and so are per-instance slots, whose range
    // depends on instances and not on vertices.
    if (!vertex_[s] || !layout_ || !layout_->Stride(s) || layout_->PerInstance(s)) continue;
    // Offset 64, start 10, 20 vertices and a stride of 32 end at 64 + 30 * 32 = 1024, which a
    // 1024-byte buffer just holds.
    const uint64_t end = uint64_t(offsets_[s]) + uint64_t(start + vertexCount) * strides_[s];
    if (end > vertex_[s]->Buffer().byteWidth) Invalid("a draw reads past its vertex buffer");
    // A buffer may stay mapped while other draws run; drawing from it is
    // the error.
    if (vertex_[s]->mappedMask_ & 1) Invalid("a draw reads a vertex buffer that is still mapped");
  }
  if (!shaders_[kStageVertex]) Invalid("a draw without a vertex shader");
  ++draws_;
  DrawRecord* r = NewRecord();
  // Past the record limit the draw is still counted in draws_, which was raised above.
  if (!r) return;
  r->op = kRecDraw;
  r->count = vertexCount;
  r->start = start;
  for (uint32_t s = 0; s < kStageCount; ++s) r->shaders[s] = shaders_[s] ? shaders_[s]->Hash() : 0;
  for (View* t : targets_) r->targetCount += t ? 1 : 0;
  r->topology = topology_;
  // The bytes are copied now, because the caller may refill the same buffer before the next draw.
  SnapshotConstants(constants_[kStagePixel][0], &r->constantBytes[0], r->constants[0]);
  SnapshotConstants(constants_[kStageVertex][0], &r->constantBytes[1], r->constants[1]);
  // No reference is added for these pointers here, so a record should be used to compare them and
  // not to reach objects that may since have been released.
  r->target0 = targets_[0];
  r->blend = blend_;
  r->pixelView0 = views_[kStagePixel][0];
  r->depthState = depthState_;
  r->stencilRef = stencilRef_;
  r->instances = 1;
  // Keeps the offset of the first per-instance slot alone.
  for (uint32_t s = 0; s < kVertexSlots && layout_; ++s)
    if (layout_->PerInstance(s)) {
      r->instanceOffset = offsets_[s];
      break;
    }
}
// Called when the rasteriser takes over from a backend that declined. Targets, depth and unordered
// views are fetched too, because a draw may cover them partly or read them for blending and depth
// tests.
void Context::FetchBound() {
  if (!g_backend) return;
  auto fetch = [](Resource* r) {
    if (r) r->FetchFromBackend();
  };
  for (uint32_t s = 0; s < kStageCount; ++s) {
    for (View* v : views_[s])
      if (v) fetch(v->GetResource());
    for (Resource* b : constants_[s]) fetch(b);
  }
  for (Resource* b : vertex_) fetch(b);
  fetch(index_);
  for (View* t : targets_)
    if (t) fetch(t->GetResource());
  if (depth_) fetch(depth_->GetResource());
  for (View* u : unordered_)
    if (u) fetch(u->GetResource());
}
// The counterpart of FetchBound after the rasteriser has written: what it may have written is
// marked as changed. Without a backend there is no second copy to keep in step.
void Context::TouchTargets() {
  if (!g_backend) return;
  for (View* t : targets_)
    if (t) t->GetResource()->MarkChanged();
  if (depth_) depth_->GetResource()->MarkChanged();
  for (View* u : unordered_)
    if (u) u->GetResource()->MarkChanged();
}
// True when the backend has done the draw. When it declines, memory has been brought up to date,
// so the caller can go straight to the rasteriser.
bool Context::BackendDraw(bool indexed, uint32_t count, uint32_t start, int32_t baseVertex, uint32_t instances,
                          uint32_t startInstance) {
  if (!g_backend || !g_backend->draw) return false;
  // Keeps the order of draws: earlier ones that the rasteriser still holds must finish before the
  // backend draws over them.
  Raster_FinishDraws();
  const BackendDrawArgs a{indexed, count, start, baseVertex, instances, startInstance};
  if (g_backend->draw(this, a)) return true;
  FetchBound();
  return false;
}
void Context::Draw(uint32_t vertexCount, uint32_t start) {
  RecordDraw(vertexCount, start);
  if (Raster_On() && !BackendDraw(false, vertexCount, start, 0, 1, 0)) {
    Raster_Draw(this, vertexCount, start);
    TouchTargets();
  }
}
void Context::DrawIndexed(uint32_t indexCount, uint32_t start, int32_t baseVertex) {
  CheckLock();
  // Refused outright, with no record, since there is nothing to take vertices from.
  if (!index_) {
    Invalid("an indexed draw without an index buffer");
    return;
  }
  const uint32_t size = indexFormat_ == kFmtR32Uint ? 4 : 2;
  // With 16-bit indices, start 6 and count 36 need (6 + 36) * 2 = 84 bytes after the offset. Going
  // past the end is reported and the draw goes on.
  if (uint64_t(indexOffset_) + uint64_t(start + indexCount) * size > index_->Buffer().byteWidth)
    Invalid("a draw reads past its index buffer");
  // The vertices an indexed draw reaches depend on the index values, which are not examined here,
  // so the vertex check covers just the offset and the mapped state.
  RecordDraw(0, 0);
  frames_->current.back().count = indexCount;
  frames_->current.back().start = start;
  if (Raster_On() && !BackendDraw(true, indexCount, start, baseVertex, 1, 0)) {
    Raster_DrawIndexed(this, indexCount, start, baseVertex);
    TouchTargets();
  }
}
void Context::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t start, int32_t baseVertex,
                                   uint32_t startInstance) {
  CheckLock();
  if (!index_) {
    Invalid("an indexed draw without an index buffer");
    return;
  }
  const uint32_t size = indexFormat_ == kFmtR32Uint ? 4 : 2;
  if (uint64_t(indexOffset_) + (uint64_t(start) + indexCount) * size > index_->Buffer().byteWidth)
    Invalid("a draw reads past its index buffer");
  bool stream = false;
  for (uint32_t s = 0; s < kVertexSlots && layout_; ++s) {
    if (!layout_->PerInstance(s)) continue;
    stream = true;
    if (!vertex_[s]) {
      Invalid("an instanced draw without its instance stream");
      continue;
    }
    const uint32_t step = layout_->StepRate(s);
    // One record serves `step` instances, rounded up: 10 instances with a step of 4 need 3
    // records. A step of 0 shares a single record among all of them.
    const uint64_t records = instanceCount == 0 ? 0 : step == 0 ? 1 : (uint64_t(instanceCount) + step - 1) / step;
    const uint64_t end = uint64_t(offsets_[s]) + (uint64_t(startInstance) + records) * strides_[s];
    // The inner test replaces a stride of 0 by 1, which avoids dividing by zero.
    if (offsets_[s] % (strides_[s] ? strides_[s] : 1) != 0) Invalid("an instance stream offset between records");
    if (end > vertex_[s]->Buffer().byteWidth) Invalid("a draw reads past its instance stream");
  }
  if (!stream) Invalid("an instanced draw whose input layout has no per-instance slot");
  RecordDraw(0, 0);
  frames_->current.back().count = indexCount;
  frames_->current.back().start = start;
  frames_->current.back().instances = instanceCount;
  // The rasteriser draws the instances one after another; the vertex
  // program reads its instance's record.
  if (Raster_On() && !BackendDraw(true, indexCount, start, baseVertex, instanceCount, startInstance)) {
    rasterStart_ = startInstance;
    for (uint32_t i = 0; i < instanceCount; ++i) {
      // Set before each instance is drawn, because InstanceRecord finds the instance through these
      // two fields and not through an argument.
      rasterInstance_ = i;
      Raster_DrawIndexed(this, indexCount, start, baseVertex);
    }
    TouchTargets();
  }
  // Back to zero, so a later draw without instances does not see the last instance's number.
  rasterInstance_ = rasterStart_ = 0;
}

const uint8_t* Context::InstanceRecord(uint32_t slot) const {
  if (slot >= kVertexSlots || !vertex_[slot] || strides_[slot] == 0 || !layout_ || !layout_->PerInstance(slot))
    return nullptr;
  const uint32_t step = layout_->StepRate(slot);
  // With a start of 5, instance 7 and a step of 2 the record is 5 + 7 / 2 = 8. The start counts
  // records and is not divided by the step.
  const uint64_t record = uint64_t(rasterStart_) + (step ? rasterInstance_ / step : 0);
  const uint64_t at = uint64_t(offsets_[slot]) + record * strides_[slot];
  // The whole record must lie inside the buffer; otherwise the answer is null, which the reader
  // has to expect.
  if (at + strides_[slot] > vertex_[slot]->Buffer().byteWidth) return nullptr;
  // The cast is needed because asking for the memory may fetch from the backend, settle clears and
  // count a change.
  return const_cast<Resource*>(vertex_[slot])->SubresourceMemory(0) + at;
}

int32_t Context::Map(Resource* r, uint32_t sub, uint32_t mode, Mapped* out) {
  CheckLock();
  *out = Mapped{};
  if (!r || !Usable(r) || sub >= r->SubresourceCount()) return kErrInvalidArg;
  const uint32_t usage = r->IsBuffer() ? r->Buffer().usage : r->Texture().usage;
  const uint32_t cpu = r->IsBuffer() ? r->Buffer().cpuAccess : r->Texture().cpuAccess;
  const bool reads = mode == kMapRead || mode == kMapReadWrite;
  // Every mode but plain reading counts as writing, so kMapReadWrite needs both kinds of CPU
  // access.
  const bool writes = mode != kMapRead;
  if ((reads && !(cpu & kCpuRead)) || (writes && !(cpu & kCpuWrite))) {
    Invalid("a map without the CPU access it needs");
    return kErrInvalidArg;
  }
  if ((mode == kMapWriteDiscard || mode == kMapWriteNoOverwrite) && usage != kUsageDynamic) {
    Invalid("a discarding map of a resource that is not dynamic");
    return kErrInvalidArg;
  }
  // A single bit covers the whole resource, so two subresources cannot be mapped at the same time.
  if (r->mappedMask_ & 1) {
    Invalid("a resource mapped twice");
    return kErrInvalidCall;
  }
  r->mappedMask_ |= 1;
  uint8_t* mem = r->SubresourceMemory(sub);
  // Vertex and index data are read by the rasteriser's draws only: while it
  // is off their discards leave the bytes (a played frame's particle buffer
  // alone is 5.5 MB).
  const bool drawData = r->IsBuffer() && (r->Buffer().bindFlags & (kBindVertexBuffer | kBindIndexBuffer)) != 0;
  if (mode == kMapWriteDiscard && (Raster_On() || !drawData))
    std::memset(mem, kDiscardPoison, size_t(r->SubresourceBytes(sub)));
  out->data = mem;
  out->rowPitch = r->SubresourceRowPitch(sub);
  uint32_t w = 1, h = 1, d = 1;
  if (!r->IsBuffer()) r->LevelSize(sub % r->Texture().mipLevels, &w, &h, &d);
  // For textures this is one depth slice: the row pitch times the stored rows, which are block
  // rows for block formats.
  out->depthPitch = r->IsBuffer() ? r->Buffer().byteWidth : out->rowPitch * Format_RowCount(r->Texture().format, h);
  return kOk;
}
void Context::Unmap(Resource* r, uint32_t) {
  CheckLock();
  if (!r || !Usable(r)) return;
  // Reported without further effect; clearing the bit again changes nothing.
  if (!(r->mappedMask_ & 1)) Invalid("an unmap of a resource that is not mapped");
  r->mappedMask_ &= ~1u;
}
void Context::UpdateSubresource(Resource* r, uint32_t sub, const Box* box, const void* data, uint32_t rowPitch,
                                uint32_t depthPitch) {
  CheckLock();
  if (!r || !Usable(r) || !data || sub >= r->SubresourceCount()) return;
  const uint32_t usage = r->IsBuffer() ? r->Buffer().usage : r->Texture().usage;
  if (usage != kUsageDefault) {
    Invalid("an update of a resource that is not of default usage");
    return;
  }
  uint8_t* mem = r->SubresourceMemory(sub);
  if (r->IsBuffer()) {
    // A buffer uses just the left and right of the box, as byte positions with the right one
    // excluded.
    const uint32_t left = box ? box->left : 0, right = box ? box->right : r->Buffer().byteWidth;
    if (left >= right || right > r->Buffer().byteWidth) {
      Invalid("a buffer update box past the buffer");
      return;
    }
    std::memcpy(mem + left, data, right - left);
    return;
  }
  uint32_t w, h, d;
  r->LevelSize(sub % r->Texture().mipLevels, &w, &h, &d);
  // Without a box the whole level is written.
  Box b = box ? *box : Box{0, 0, 0, w, h, d};
  if (b.left >= b.right || b.top >= b.bottom || b.front >= b.back || b.right > w || b.bottom > h || b.back > d) {
    Invalid("a texture update box past the level");
    return;
  }
  const uint32_t f = r->Texture().format;
  const uint32_t pitch = r->SubresourceRowPitch(sub), rows = Format_RowCount(f, h);
  uint32_t dim = 1;
  const uint32_t elem = Format_ElementBytes(f, &dim);
  // Texel positions become byte positions through whole blocks. With 4 by 4 blocks of 8 bytes, a
  // box from x 8 to 16 starts at byte 16 and is 16 bytes wide, and a top of 4 means stored row 1.
  const uint32_t x0 = b.left / dim * elem, rowBytes = Format_RowBytes(f, b.right - b.left);
  const uint32_t y0 = dim == 4 ? b.top / 4 : b.top, yn = Format_RowCount(f, b.bottom - b.top);
  if (rowPitch < rowBytes) {
    Invalid("an update's row pitch shorter than its rows");
    return;
  }
  for (uint32_t z = b.front; z < b.back; ++z)
    for (uint32_t y = 0; y < yn; ++y)
      std::memcpy(mem + (uint64_t(z) * rows + y0 + y) * pitch + x0,
                  static_cast<const uint8_t*>(data) + uint64_t(z - b.front) * depthPitch + uint64_t(y) * rowPitch,
                  rowBytes);
}
void Context::CopyResource(Resource* dest, Resource* source) {
  CheckLock();
  if (!dest || !source || !Usable(dest) || !Usable(source) || dest == source) return;
  // Total size and dimension are all that is compared; formats do not have to match.
  if (dest->MemoryBytes() != source->MemoryBytes() || dest->Dimension() != source->Dimension()) {
    Invalid("a copy between resources of different shapes");
    return;
  }
  if (dest->IsBuffer() ? dest->Buffer().usage == kUsageImmutable : dest->Texture().usage == kUsageImmutable) {
    Invalid("a copy into an immutable resource");
    return;
  }
  // The source must be complete in memory, while the destination is overwritten whole. Its backend
  // contents and waiting clears are therefore thrown away instead of being fetched and settled.
  source->FetchFromBackend();
  // Left set, this flag would make a later access fetch the old contents over the bytes copied
  // here.
  dest->backendNewer_ = false;
  Raster_SettleClears(source);
  Raster_DropClears(dest);
  std::memcpy(dest->memory_, source->memory_, size_t(dest->MemoryBytes()));
  dest->MarkChanged();
}
void Context::CopySubresourceRegion(Resource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z,
                                    Resource* source, uint32_t sourceSub, const Box* box) {
  CheckLock();
  if (!dest || !source || !Usable(dest) || !Usable(source) || dest->IsBuffer() != source->IsBuffer()) return;
  if (destSub >= dest->SubresourceCount() || sourceSub >= source->SubresourceCount()) {
    Invalid("a copy of a subresource that does not exist");
    return;
  }
  if (dest->IsBuffer()) {
    const uint32_t l = box ? box->left : 0, r = box ? box->right : source->Buffer().byteWidth;
    if (l >= r || r > source->Buffer().byteWidth || uint64_t(x) + (r - l) > dest->Buffer().byteWidth) {
      Invalid("a buffer copy past either buffer");
      return;
    }
    source->FetchFromBackend();
    // The destination is fetched as well, because the bytes outside the copied range have to
    // survive.
    dest->FetchFromBackend();
    // memmove, since both sides may be the same buffer with overlapping ranges.
    std::memmove(dest->memory_ + x, source->memory_ + l, r - l);
    dest->MarkChanged();
    return;
  }
  if (dest->Texture().format != source->Texture().format && !Compatible(dest->Texture().format, source->Texture().format)) {
    Invalid("a copy between incompatible formats");
    return;
  }
  uint32_t sw, sh, sd, dw, dh, dd;
  source->LevelSize(sourceSub % source->Texture().mipLevels, &sw, &sh, &sd);
  dest->LevelSize(destSub % dest->Texture().mipLevels, &dw, &dh, &dd);
  Box b = box ? *box : Box{0, 0, 0, sw, sh, sd};
  // The source box and the place it lands are checked in texels, each against the size of its own
  // mip level.
  if (b.right > sw || b.bottom > sh || b.back > sd || b.left >= b.right || b.top >= b.bottom || b.front >= b.back ||
      x + (b.right - b.left) > dw || y + (b.bottom - b.top) > dh || z + (b.back - b.front) > dd) {
    Invalid("a texture copy past either level");
    return;
  }
  const uint32_t f = source->Texture().format;
  uint32_t dim = 1;
  const uint32_t elem = Format_ElementBytes(f, &dim);
  const uint32_t rowBytes = Format_RowBytes(f, b.right - b.left), rows = Format_RowCount(f, b.bottom - b.top);
  const uint32_t sp = source->SubresourceRowPitch(sourceSub), dp = dest->SubresourceRowPitch(destSub);
  const uint32_t sRows = Format_RowCount(f, sh), dRows = Format_RowCount(f, dh);
  // Rows are counted in blocks for 4 by 4 formats, so texel row 8 is stored row 2.
  const uint32_t sy = dim == 4 ? b.top / 4 : b.top, dy = dim == 4 ? y / 4 : y;
  for (uint32_t k = 0; k < b.back - b.front; ++k)
    for (uint32_t row = 0; row < rows; ++row)
      std::memcpy(dest->SubresourceMemory(destSub) + (uint64_t(z + k) * dRows + dy + row) * dp + x / dim * elem,
                  source->SubresourceMemory(sourceSub) + (uint64_t(b.front + k) * sRows + sy + row) * sp +
                      b.left / dim * elem,
                  rowBytes);
}
void Context::End(Query* q) {
  CheckLock();
  if (!q || !Usable(q)) return;
  q->issued_ = true;
  // Each End starts the wait again from the value the test has set.
  q->busyLeft_ = g_ctl.queryBusy;
}
int32_t Context::GetData(Query* q, uint32_t* done) {
  CheckLock();
  *done = 0;
  if (!q || !Usable(q)) return kErrInvalidArg;
  if (!q->issued_) return kErrInvalidCall;
  // With a busy count of 2, the first two calls answer kFalse with *done at 0, and the third
  // answers kOk with *done at 1.
  if (q->busyLeft_ > 0) {
    q->busyLeft_--;
    return kFalse;
  }
  *done = 1;
  return kOk;
}
void Context::ClearState() {
  CheckLock();
  ClearAll();
}
// Shared by ClearState and the destructor. Every binding goes through Swap, so its reference is
// released along with it.
void Context::ClearAll() {
  for (uint32_t s = 0; s < kStageCount; ++s) {
    for (View*& v : views_[s]) Swap(v, static_cast<View*>(nullptr));
    // Can go back to 0 because the stage's view slots have just been emptied.
    viewsEnd_[s] = 0;
    for (Resource*& b : constants_[s]) Swap(b, static_cast<Resource*>(nullptr));
    for (State*& v : samplers_[s]) Swap(v, static_cast<State*>(nullptr));
    // The casts let the template deduce its type, which a bare nullptr would not allow.
    Swap(shaders_[s], static_cast<Shader*>(nullptr));
  }
  for (Resource*& b : vertex_) Swap(b, static_cast<Resource*>(nullptr));
  Swap(index_, static_cast<Resource*>(nullptr));
  Swap(layout_, static_cast<InputLayout*>(nullptr));
  Swap(rasterizer_, static_cast<State*>(nullptr));
  Swap(blend_, static_cast<State*>(nullptr));
  Swap(depthState_, static_cast<State*>(nullptr));
  stencilRef_ = 0;
  for (View*& u : unordered_) Swap(u, static_cast<View*>(nullptr));
  for (View*& t : targets_) Swap(t, static_cast<View*>(nullptr));
  Swap(depth_, static_cast<View*>(nullptr));
  topology_ = 0;
  viewportCount_ = 0;
  scissorCount_ = 0;
}
void Context::Flush() { CheckLock(); }

// The pointer is borrowed: no reference is added, and it lasts as long as the binding unless the
// caller takes one. An out-of-range slot looks the same as an empty one.
View* Context::BoundShaderView(uint32_t stage, uint32_t slot) const {
  return stage < kStageCount && slot < kShaderViewSlots ? views_[stage][slot] : nullptr;
}
Resource* Context::BoundConstantBuffer(uint32_t stage, uint32_t slot) const {
  return stage < kStageCount && slot < kConstantSlots ? constants_[stage][slot] : nullptr;
}
View* Context::BoundTarget(uint32_t slot) const { return slot < kTargetSlots ? targets_[slot] : nullptr; }

}  // namespace gpu
