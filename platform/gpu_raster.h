// The render stand-in's software rasteriser: while it is on, every Draw of
// a triangle list or strip or a line list runs the bound programs and writes pixels into the
// bound colour target (RGBA8 and BGRA8, linear or sRGB by the view; the
// renderer's float and wide targets: R11G11B10 and RGBA16 float, RGBA16
// unorm, RGBA32, RG32, RG16 and R32 float, RGB10A2, R16, RG8 and R8 unorm)
// and depth target (32-bit float or 16-bit unorm depth). It is off by default: tests and shot
// runs turn it on, everyone else only records draws.
//
// A program is the C++ function that a shader blob names (its "OVSH" tag and
// program number, see Shader::Program); the renderer registers one per blob:
//
//   gpu::Raster_SetVertexProgram(6, QuadVs);   // number from the blob
//   gpu::Raster_SetPixelProgram(9, UntexturedPs);
//   gpu::Raster_Enable(true);
//
// A draw without a pixel program writes depth and stencil only. Fixed
// function as the device has it: viewport, clockwise fronts with y down,
// back/front culling, the top-left fill rule, the scissor rectangle, the
// stencil test and operations of each face (on the 8-bit stencil of a
// 32-bit depth and stencil target; other depth formats pass it), depth
// comparison and writes, the blend rows and the write mask, up to
// four colour targets at once (a pixel program writes four floats per bound
// target). Triangles are clipped to the near plane (clip z >= 0) and their
// varyings interpolated with perspective (plain screen-space planes where
// every w is 1, as in the 2D drawing).
//
// A draw's triangles are filled in bands of rows on a pool of worker
// threads; every band runs the triangles in draw order, so the pixels are
// the same for any worker count (QUILLFEN_RASTER_WORKERS, else the cores up
// to 8; Raster_SetWorkers). With workers, the draws of triangles wait in a
// queue and fill together, each band through every queued draw in order,
// when a draw samples what a queued one writes (or writes what one
// samples), or anything else reaches their resources: each queued draw
// keeps its views, samplers and constants' bytes as they were at its submit.
#pragma once
#include <cstdint>

namespace gpu {

class Context;
constexpr uint32_t kRasterVaryings = 8;  // a multiple of 4: the fill computes four at a time
constexpr uint32_t kRasterPrograms = 256;  // the program number is one byte of the blob
constexpr uint32_t kRasterTargets = 4;
constexpr uint32_t kRasterMaxWorkers = 64;

struct RasterVertex {
  float pos[4];  // clip space
  float v[kRasterVaryings];
};
struct RasterPixel {
  float x, y, z;  // pixel centre, depth
  float v[kRasterVaryings];
  // Change of each varying per pixel to the right and downwards.
  float ddx[kRasterVaryings];
  float ddy[kRasterVaryings];
};

// The pixel stage's views and samplers resolved once per draw (the draw's
// own; null in an environment made by hand, which resolves them per read).
struct RasterBindings;

// A full clear waits per tile of this many texels by rows (see
// Raster_SettleClears).
constexpr uint32_t kRasterClearTileWidth = 64, kRasterClearTileRows = 16;

// Mip 0 of a pixel view, resolved once for a program that reads many of
// its texels (a shadow map's taps, a buffer's neighbours): Load reads as
// RasterEnv::Load does, without finding the view again.
struct RasterTexels {
  const void* level = nullptr;  // the rasteriser's resolved mip (null without one)
  uint32_t format = 0;
  bool srgb = false;
  uint32_t width = 0, height = 0;
  void Load(int32_t x, int32_t y, float out[4]) const;
  // Channel `channel` (0 to 3) of the texels (x[i], y[i]) for i < count,
  // each as Load reads it, into out[i]; 0 for a texel outside the mip.
  void LoadChannelInside(const int32_t* x, const int32_t* y, uint32_t count, uint32_t channel, float* out) const;
  // The texels (x + i, y) for i < count, each as Load reads it, into
  // out[4 i ..]: a row program's neighbours in one pass over the row.
  void LoadRow(int32_t x, int32_t y, uint32_t count, float* out) const;
  // Channel 0 of texel (x, y), clamped to the mip, as Load reads it: inline
  // for 32-bit float texels (a depth or shadow map's), else through Load.
  float First(int32_t x, int32_t y) const {
    if (!floats) {
      float t[4];
      Load(x, y, t);
      return t[0];
    }
    x = x < 0 ? 0 : x >= int32_t(width) ? int32_t(width) - 1 : x;
    y = y < 0 ? 0 : y >= int32_t(height) ? int32_t(height) - 1 : y;
    if (waiting && waiting[(uint32_t(y) / kRasterClearTileRows) * tilesX + uint32_t(x) / kRasterClearTileWidth])
      return cleared;
    float f;
    __builtin_memcpy(&f, floats + uint64_t(uint32_t(y)) * pitch + uint64_t(uint32_t(x)) * stride, 4);
    return f;
  }
  // Set by RasterEnv::Texels for 32-bit float texels: their bytes, row
  // pitch and texel size, and the tiles still waiting for a clear to
  // `cleared` (one byte a tile, null for none).
  const uint8_t* floats = nullptr;
  uint32_t pitch = 0, stride = 0;
  const uint8_t* waiting = nullptr;
  uint32_t tilesX = 0;
  float cleared = 0.0f;
};
// Room for a mip resolved outside a draw (see RasterEnv::Texels).
struct RasterTexelsScratch {
  alignas(8) unsigned char bytes[64];
};

// A wide pair of programs carries kRasterMoreVaryings varyings beside the
// eight (a surface whose pixels need its texture coordinates, tangent frame
// and vertex light as well, the water's): registered through
// Raster_SetWideVertexProgram, the vertex program is given a
// RasterWideVertex and writes `more` too; registered through
// Raster_SetWidePixelProgram, the pixel program is given a RasterWidePixel
// with `more` interpolated with perspective (no derivatives; zero after a
// vertex program that is not wide). Each casts what it is given:
//
//   auto& out = static_cast<RasterWideVertex&>(*vertexOut);
//   const auto& in = static_cast<const RasterWidePixel&>(pixel);
//
// Only the wide draws pay for the wider set; a wide pixel program has no
// row form.
constexpr uint32_t kRasterMoreVaryings = 16;  // a multiple of 4, as the eight
struct RasterWideVertex : RasterVertex {
  float more[kRasterMoreVaryings];
};
struct RasterWidePixel : RasterPixel {
  float more[kRasterMoreVaryings];
};

// What a program may read while it runs: the bound constants and textures.
struct RasterEnv {
  const Context* context;
  const RasterBindings* bindings = nullptr;
  // The bytes of the constant buffer at (stage, slot) when it holds at
  // least `bytes`, else null.
  const uint8_t* Constants(uint32_t stage, uint32_t slot, uint32_t bytes) const;
  // Samples pixel-shader view `slot` through sampler `sampler` (point or
  // linear by its filter; linear picks and blends two mips by the
  // footprint du/dx.. given in texture coordinates). An absent view or a
  // format the rasteriser cannot read gives (0, 0, 0, 0). sRGB views decode.
  void Sample(uint32_t slot, uint32_t sampler, float u, float v, float dudx, float dvdx, float dudy, float dvdy,
              float out[4]) const;
  // Sample without a footprint at count points (u[i], v[i]) into
  // out[4 i ..], each as Sample(slot, sampler, u[i], v[i], 0, 0, 0, 0, ..)
  // gives it, the view and sampler found once for the run (a row program's).
  void SampleRow(uint32_t slot, uint32_t sampler, const float* u, const float* v, uint32_t count, float* out) const;
  // Texel (x, y) of mip 0 of view `slot`, clamped to its edges, without
  // filtering (sRGB views decode); (0, 0, 0, 0) as Sample gives.
  void Load(uint32_t slot, int32_t x, int32_t y, float out[4]) const;
  // Width and height of mip 0 of view `slot` (0, 0 without one).
  void ViewSize(uint32_t slot, uint32_t* width, uint32_t* height) const;
  // Mip 0 of view `slot` for repeated loads. In an environment made by hand
  // (no resolved bindings) it is resolved into `scratch`, which must outlive
  // the answer; an absent view loads (0, 0, 0, 0).
  RasterTexels Texels(uint32_t slot, RasterTexelsScratch* scratch) const;
  // Samples the cube of view `slot` (a texture of six slices, +x -x +y -y
  // +z -z) in direction `dir`: the face of the direction's major axis, its
  // mip 0, point or linear by the sampler's magnification filter, clamped to
  // the face's edges; (0, 0, 0, 0) without six slices or for a zero
  // direction.
  void SampleCube(uint32_t slot, uint32_t sampler, const float dir[3], float out[4]) const;
  // Samples the volume of view `slot` (a 3D texture) at (u, v, w): its
  // first mip, trilinear where the sampler's magnification filter is linear
  // (else the nearest texel), wrapped or clamped by the sampler's address
  // mode on every axis; (0, 0, 0, 0) for an absent view or one that is not
  // a volume. sRGB views decode.
  void SampleVolume(uint32_t slot, uint32_t sampler, const float uvw[3], float out[4]) const;
  // SampleVolume at count points (uvw[3 i ..]) into out[4 i ..], the view
  // and sampler found once for the run (a row program's).
  void SampleVolumeRow(uint32_t slot, uint32_t sampler, const float* uvw, uint32_t count, float* out) const;

  // The compute stage's: texel (x, y) of mip 0 of texture view `slot`
  // (as Load reads the pixel stage's), the bytes of buffer view `slot` from
  // its first element (null without a buffer view; *bytes the readable
  // count), and a texel written into mip 0 of the texture behind unordered
  // view `slot` (false outside it or for a format it cannot write).
  void ComputeLoad(uint32_t slot, int32_t x, int32_t y, float out[4]) const;
  const uint8_t* ComputeBuffer(uint32_t slot, uint32_t* bytes) const;
  void UnorderedSize(uint32_t slot, uint32_t* width, uint32_t* height) const;
  bool StoreUnordered(uint32_t slot, uint32_t x, uint32_t y, const float value[4]) const;
};

// A vertex program reads the vertex bytes of slot 0 (null without a vertex
// buffer) and the vertex's index.
using RasterVertexProgram = void (*)(const RasterEnv& env, const uint8_t* vertex, uint32_t vertexId,
                                     RasterVertex* out);
// A pixel program writes a linear colour per bound target (out[4 k] ..
// out[4 k + 3] for target k; the rasteriser's buffer holds kRasterTargets
// colours, each opaque black until written) and answers false to discard.
using RasterPixelProgram = bool (*)(const RasterEnv& env, const RasterPixel& in, float out[4]);

// A row program is a pixel program's form for several pixels of one row
// of one triangle at once (in[0 .. count), left to right, each as the pixel
// program would be given it; count at most kRasterRowMax): pixel i writes
// out[4 kRasterTargets i ..] as the pixel program writes out[] (opaque
// black until written) and clears keep[i] to discard (each starts true).
// Registered under the pixel program's number, it runs in its place, so it
// must give every pixel the same colours bit for bit; it can read the
// draw's constants and views once for the row. Setting another pixel
// program under the number drops its row form. With QUILLFEN_RASTER_ROWS=0
// in the environment no row form runs. A row form that reads less of its
// pixels says so at its registration (RasterRowReads): what it does not
// read is then 0 in every pixel it is given, and the fill skips its
// arithmetic (the lights', SSAO's and the anti-aliasing's programs read
// the pixel's position and the buffers under it, no varying).
constexpr uint32_t kRasterRowMax = 64;
enum RasterRowReads : uint8_t {
  kRasterRowReadsAll = 0,       // the varyings and their derivatives
  kRasterRowReadsVaryings = 1,  // the varyings, not their derivatives
  kRasterRowReadsPosition = 2,  // x, y and z only
};
using RasterRowProgram = void (*)(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep);

// A compute program runs one thread group of a dispatch (its group index);
// the groups of a dispatch run one after another on the calling thread.
using RasterComputeProgram = void (*)(const RasterEnv& env, const uint32_t group[3]);

// A number already holding another program is a clash between two modules'
// numbers: it is reported on standard error ("Raster: ... replaced") and
// counted; clearing a number (null) first is not a clash.
void Raster_SetVertexProgram(uint32_t number, RasterVertexProgram fn);
void Raster_SetPixelProgram(uint32_t number, RasterPixelProgram fn);
void Raster_SetRowProgram(uint32_t number, RasterRowProgram fn, RasterRowReads reads = kRasterRowReadsAll);
// The wide forms (see RasterWideVertex); setting the plain form of a number
// makes it plain again.
void Raster_SetWideVertexProgram(uint32_t number, RasterVertexProgram fn);
void Raster_SetWidePixelProgram(uint32_t number, RasterPixelProgram fn);
void Raster_SetComputeProgram(uint32_t number, RasterComputeProgram fn);
uint32_t Raster_ProgramClashes();
// The registered programs (null for none), for tests that run one pixel.
RasterVertexProgram Raster_VertexProgram(uint32_t number);
RasterPixelProgram Raster_PixelProgram(uint32_t number);
RasterRowProgram Raster_RowProgram(uint32_t number);
RasterComputeProgram Raster_ComputeProgram(uint32_t number);
void Raster_Enable(bool on);
bool Raster_On();
// Threads that fill a draw (the calling one included), 1 to kRasterMaxWorkers.
void Raster_SetWorkers(uint32_t workers);
uint32_t Raster_Workers();
// Called by Context::Draw and Context::DrawIndexed while the rasteriser is
// on. An indexed draw reads its 16- or 32-bit indices from the bound index
// buffer and adds the base vertex; it stops at an index past the buffer or a
// vertex before its start (the validation reports those draws).
void Raster_Draw(Context* context, uint32_t vertexCount, uint32_t start);
void Raster_DrawIndexed(Context* context, uint32_t indexCount, uint32_t start, int32_t baseVertex);
// Fills the draws still queued (see below) now: the device's own backend
// calls it before it draws, clears or dispatches, so that its work comes
// after theirs.
void Raster_FinishDraws();
// Called by Context::Dispatch while the rasteriser is on: runs the bound
// compute shader's program over every group (nothing without one).
void Raster_Dispatch(Context* context, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ);

// The wall time of the draws by pixel program, for benchmarks: while
// QUILLFEN_RASTER_TIMES=1 is in the environment each draw's time (its
// fill on every worker included) adds to its pixel program's number, a
// draw without one (depth and stencil only) to kRasterPrograms, and each
// dispatch to kRasterPrograms + 1. Raster_DrawTimes fills out[n] for the
// numbers that ran (up to max) and answers their count.
struct RasterDrawTime {
  uint32_t program;
  uint32_t draws;
  double ms;
};
bool Raster_TimingDraws();
uint32_t Raster_DrawTimes(RasterDrawTime* out, uint32_t max);
// The queued draws' fills while timing, for telling the pool's waits from
// the machine's: how many fills and pieces (bands of rows, or columns of
// them) ran, the fills' wall time on the calling thread, and the pieces'
// time on the threads that filled them, by the clock and on a core (each
// thread's processor time). On an idle machine a piece runs on its core
// throughout; the difference is the time the workers waited for one.
struct RasterQueueTimes {
  uint64_t fills, pieces;
  double fillMs, pieceMs, pieceCpuMs;
};
RasterQueueTimes Raster_QueueTimes();

// The draws and dispatches the rasteriser did not run, for finding the
// passes whose programs have no raster form: each row counts the draws of
// one kind with one pair of programs (a draw's vertex and pixel program, a
// dispatch's compute program and kRasterNoProgram), a blob without a
// program number as kRasterPrograms and a stage without a shader as
// kRasterNoProgram. Raster_SkippedDraws fills out[] with up to max rows in
// the order first met and answers their count (at most 64 pairs are
// kept; gpu::TestReset forgets them). Main thread only.
constexpr uint32_t kRasterNoProgram = 0xFFFFFFFFu;
enum RasterSkipKind : uint32_t {
  kRasterSkipVertex = 0,    // no vertex program for the vertex shader (or none bound)
  kRasterSkipPixel = 1,     // a pixel shader without a pixel program
  kRasterSkipTopology = 2,  // a topology the rasteriser does not fill (points, adjacency)
  kRasterSkipCompute = 3,   // a dispatch without a compute program
};
struct RasterSkippedDraw {
  uint32_t kind;
  uint32_t first, second;
  uint32_t draws;
};
uint32_t Raster_SkippedDraws(RasterSkippedDraw* out, uint32_t max);
void Raster_ForgetSkippedDraws();

// The clears of the targets the 8-bit colour clear does not fill: the wide
// colour formats, and depth (32-bit float, 16-bit unorm, and the depth and
// stencil of D32S8). Called by the context's clears while the rasteriser is on.
class View;
void Raster_ClearColour(View* target, const float colour[4]);
void Raster_ClearDepth(View* depth, bool clearDepth, float value, bool clearStencil, uint8_t stencil);

// A full clear of a wide colour or depth target waits as the clear value
// of each 64 x 16 tile of its subresource: a draw writes out the tiles it
// may touch first, a program's read of a waiting tile answers the value,
// and any other access to the memory (SubresourceMemory, copies) writes out
// every waiting tile before it. Settle writes them out; Drop forgets them
// (for memory about to be overwritten or freed). Both first fill the
// queued draws that write, sample or test the resource (queued draws fill
// together, band by band, when something must see what they wrote).
class Resource;
void Raster_SettleClears(Resource* r);
void Raster_DropClears(Resource* r);

// One texel of a subresource's memory in `format` as the programs read it
// (raw: no sRGB decode); false for a format the rasteriser cannot read.
bool Raster_ReadTexel(const uint8_t* mem, uint32_t format, uint32_t pitch, uint32_t x, uint32_t y, float out[4]);

// Colour helpers the programs share.
float Raster_SrgbToLinear(float c);
// The 16-bit float in the low bits, as the wide targets store it.
float Raster_HalfToFloat(uint32_t bits);
float Raster_LinearToSrgb(float c);

}  // namespace gpu
