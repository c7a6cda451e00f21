#include "platform/desktop/gl_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if ORVEX_HAVE_SDL2 && ORVEX_HAVE_GL
#include <SDL.h>
#include <GL/glcorearb.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"

// The GL functions the device uses, loaded by name.
#define ORVEX_GL_FUNCTIONS(X)                                                              \
  X(PFNGLGETSTRINGPROC, GetString)                                                         \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                     \
  X(PFNGLGETERRORPROC, GetError)                                                           \
  X(PFNGLENABLEPROC, Enable)                                                               \
  X(PFNGLDISABLEPROC, Disable)                                                             \
  X(PFNGLVIEWPORTPROC, Viewport)                                                           \
  X(PFNGLSCISSORPROC, Scissor)                                                             \
  X(PFNGLDEPTHRANGEPROC, DepthRange)                                                       \
  X(PFNGLCULLFACEPROC, CullFace)                                                           \
  X(PFNGLFRONTFACEPROC, FrontFace)                                                         \
  X(PFNGLPOLYGONMODEPROC, PolygonMode)                                                     \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                 \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                         \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                                         \
  X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                                     \
  X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                                         \
  X(PFNGLSTENCILMASKPROC, StencilMask)                                                     \
  X(PFNGLCOLORMASKIPROC, ColorMaski)                                                       \
  X(PFNGLENABLEIPROC, Enablei)                                                             \
  X(PFNGLDISABLEIPROC, Disablei)                                                           \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                         \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                                 \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                     \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                                       \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                 \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                                       \
  X(PFNGLBUFFERDATAPROC, BufferData)                                                       \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                                     \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                               \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                                     \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                 \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                       \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                 \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                 \
  X(PFNGLTEXPARAMETERIVPROC, TexParameteriv)                                               \
  X(PFNGLTEXBUFFERPROC, TexBuffer)                                                         \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                             \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                       \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                             \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                   \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                               \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                                     \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                                       \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                                       \
  X(PFNGLCLEARBUFFERFVPROC, ClearBufferfv)                                                 \
  X(PFNGLCLEARBUFFERFIPROC, ClearBufferfi)                                                 \
  X(PFNGLCLEARBUFFERIVPROC, ClearBufferiv)                                                 \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                             \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                       \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                             \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                                     \
  X(PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC, DrawElementsInstancedBaseVertex)             \
  X(PFNGLCREATESHADERPROC, CreateShader)                                                   \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                                   \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                   \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                                 \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                     \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                           \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                 \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                 \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                                   \
  X(PFNGLBINDFRAGDATALOCATIONPROC, BindFragDataLocation)                                   \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                     \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                   \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                         \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                                       \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                       \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                         \
  X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                                       \
  X(PFNGLUNIFORM2IVPROC, Uniform2iv)                                                       \
  X(PFNGLUNIFORM4IVPROC, Uniform4iv)                                                       \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                                         \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                         \
  X(PFNGLFINISHPROC, Finish)                                                               \
  X(PFNGLGENQUERIESPROC, GenQueries)                                                       \
  X(PFNGLDELETEQUERIESPROC, DeleteQueries)                                                 \
  X(PFNGLBEGINQUERYPROC, BeginQuery)                                                       \
  X(PFNGLENDQUERYPROC, EndQuery)                                                           \
  X(PFNGLGETQUERYOBJECTIVPROC, GetQueryObjectiv)                                           \
  X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v)

namespace gl {
#define ORVEX_GL_DECLARE(type, name) type name = nullptr;
ORVEX_GL_FUNCTIONS(ORVEX_GL_DECLARE)
#undef ORVEX_GL_DECLARE
// Present from 4.0 only: the blend rows of each target apart.
PFNGLBLENDFUNCSEPARATEIPROC BlendFuncSeparatei = nullptr;
PFNGLBLENDEQUATIONSEPARATEIPROC BlendEquationSeparatei = nullptr;
// Present from 4.3 only: compute programs and their image stores.
PFNGLDISPATCHCOMPUTEPROC DispatchCompute = nullptr;
PFNGLMEMORYBARRIERPROC MemoryBarrier = nullptr;
PFNGLBINDIMAGETEXTUREPROC BindImageTexture = nullptr;

bool Load(char* why, uint32_t size) {
#define ORVEX_GL_LOAD(type, name)                                                         \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                        \
  if (!name) {                                                                             \
    std::snprintf(why, size, "the GL driver has no gl%s", #name);                          \
    return false;                                                                          \
  }
  ORVEX_GL_FUNCTIONS(ORVEX_GL_LOAD)
#undef ORVEX_GL_LOAD
  BlendFuncSeparatei = reinterpret_cast<PFNGLBLENDFUNCSEPARATEIPROC>(SDL_GL_GetProcAddress("glBlendFuncSeparatei"));
  BlendEquationSeparatei =
      reinterpret_cast<PFNGLBLENDEQUATIONSEPARATEIPROC>(SDL_GL_GetProcAddress("glBlendEquationSeparatei"));
  DispatchCompute = reinterpret_cast<PFNGLDISPATCHCOMPUTEPROC>(SDL_GL_GetProcAddress("glDispatchCompute"));
  MemoryBarrier = reinterpret_cast<PFNGLMEMORYBARRIERPROC>(SDL_GL_GetProcAddress("glMemoryBarrier"));
  BindImageTexture = reinterpret_cast<PFNGLBINDIMAGETEXTUREPROC>(SDL_GL_GetProcAddress("glBindImageTexture"));
  return true;
}
}  // namespace gl

namespace gpu {
// The context's and resources' private state, read for the draws.
struct BackendAccess {
  static Shader* ShaderAt(const Context* c, uint32_t stage) { return c->shaders_[stage]; }
  static View* ViewAt(const Context* c, uint32_t stage, uint32_t slot) { return c->views_[stage][slot]; }
  static Resource* ConstantsAt(const Context* c, uint32_t stage, uint32_t slot) { return c->constants_[stage][slot]; }
  static State* SamplerAt(const Context* c, uint32_t slot) { return c->samplers_[kStagePixel][slot]; }
  static Resource* VertexAt(const Context* c, uint32_t slot) { return c->vertex_[slot]; }
  static uint32_t StrideAt(const Context* c, uint32_t slot) { return c->strides_[slot]; }
  static uint32_t OffsetAt(const Context* c, uint32_t slot) { return c->offsets_[slot]; }
  static Resource* Index(const Context* c) { return c->index_; }
  static uint32_t IndexFormat(const Context* c) { return c->indexFormat_; }
  static uint32_t IndexOffset(const Context* c) { return c->indexOffset_; }
  static const InputLayout* Layout(const Context* c) { return c->layout_; }
  static const State* Blend(const Context* c) { return c->blend_; }
  static const Viewport* FirstViewport(const Context* c) { return c->viewportCount_ ? &c->viewports_[0] : nullptr; }
  static const ScissorRect* Scissor(const Context* c) { return c->scissorCount_ ? &c->scissor_ : nullptr; }
  static uint8_t* Memory(Resource* r, uint32_t sub) { return r->memory_ + r->offsets_[sub]; }
};
}  // namespace gpu

namespace {
using gpu::BackendAccess;
using gpu::Context;
using gpu::Resource;
using gpu::State;
using gpu::View;

// How a resource's format lives on the card.
struct GlFormat {
  GLenum internal = 0, format = 0, type = 0;
  uint32_t texelBytes = 0;
  bool depth = false, stencil = false;
  bool decode = false;  // read through the rasteriser's texel reader into RGBA floats
  bool alphaOnly = false;
};

GlFormat FormatOf(uint32_t f, uint32_t bind) {
  GlFormat g;
  auto set = [&](GLenum i, GLenum fm, GLenum t, uint32_t b) {
    g.internal = i, g.format = fm, g.type = t, g.texelBytes = b;
  };
  const bool depthBind = (bind & gpu::kBindDepthStencil) != 0;
  switch (f) {
    // Eight-bit colour is stored as sRGB where the resource may be drawn
    // to through an sRGB view (blends then run on linear colour); the
    // card decodes such texels as it reads them.
    case gpu::kFmtR8G8B8A8Unorm: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4); break;
    case gpu::kFmtR8G8B8A8Typeless:
    case gpu::kFmtR8G8B8A8UnormSrgb: set(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4); break;
    case gpu::kFmtB8G8R8A8Unorm: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4); break;
    case gpu::kFmtB8G8R8A8Typeless:
    case gpu::kFmtB8G8R8A8UnormSrgb: set(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4); break;
    case gpu::kFmtR8Unorm: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1); break;
    case gpu::kFmtA8Unorm:
      set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
      g.alphaOnly = true;
      break;
    case gpu::kFmtR8G8Unorm: set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2); break;
    case gpu::kFmtR32G32B32A32Float: set(GL_RGBA32F, GL_RGBA, GL_FLOAT, 16); break;
    case gpu::kFmtR32G32Float: set(GL_RG32F, GL_RG, GL_FLOAT, 8); break;
    case gpu::kFmtR32Float: set(GL_R32F, GL_RED, GL_FLOAT, 4); break;
    case gpu::kFmtR16G16B16A16Float: set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8); break;
    case gpu::kFmtR16G16Float: set(GL_RG16F, GL_RG, GL_HALF_FLOAT, 4); break;
    case gpu::kFmtR16G16B16A16Unorm: set(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8); break;
    case gpu::kFmtR16G16Unorm: set(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4); break;
    case gpu::kFmtR16Unorm: set(GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2); break;
    // The HDR targets: stores into the card's own R11G11B10 drop the bits past
    // the small floats' mantissas, where the rasteriser rounds them (a step
    // down over much of a lit picture); a three-channel half target keeps
    // the blends' sums within half a step of the rasteriser's, and its alpha
    // still reads 1. The bytes moving to and from it stay R11G11B10.
    case gpu::kFmtR11G11B10Float: set(GL_RGB16F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4); break;
    case gpu::kFmtR10G10B10A2Unorm: set(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4); break;
    case gpu::kFmtR32Typeless:
      if (depthBind) {
        set(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4);
        g.depth = true;
      } else {
        set(GL_R32F, GL_RED, GL_FLOAT, 4);
      }
      break;
    case gpu::kFmtD32Float:
      set(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4);
      g.depth = true;
      break;
    case gpu::kFmtR16Typeless:
    case gpu::kFmtD16Unorm:
      if (f == gpu::kFmtR16Typeless && !depthBind) {
        set(GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2);
        break;
      }
      set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2);
      g.depth = true;
      break;
    case gpu::kFmtR32G8X24Typeless:
    case gpu::kFmtD32FloatS8X24Uint:
      set(GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8);
      g.depth = g.stencil = true;
      break;
    case gpu::kFmtBC1Typeless:
    case gpu::kFmtBC1Unorm:
    case gpu::kFmtBC1UnormSrgb:
    case gpu::kFmtBC2Typeless:
    case gpu::kFmtBC2Unorm:
    case gpu::kFmtBC2UnormSrgb:
    case gpu::kFmtBC3Typeless:
    case gpu::kFmtBC3Unorm:
    case gpu::kFmtBC3UnormSrgb:
      // Decoded on the processor: the texels the rasteriser reads.
      set(f == gpu::kFmtBC1UnormSrgb || f == gpu::kFmtBC2UnormSrgb || f == gpu::kFmtBC3UnormSrgb ? GL_SRGB8_ALPHA8 : GL_RGBA8,
          GL_RGBA, GL_UNSIGNED_BYTE, 4);
      g.decode = true;
      break;
    default: break;
  }
  return g;
}

struct GlResource {
  Resource* owner = nullptr;
  size_t index = 0;  // in the device's list
  GLuint buffer = 0, wordView = 0, vec4View = 0;  // buffers
  GLuint texture = 0;                              // textures
  GlFormat format;
  uint64_t uploaded = 0;  // the resource's change count the card's copy holds
};

// A compiled pair of programs and its uniforms. A pair is compiled first
// as it is, reading how its views are coded and filtered from uniforms;
// the draws then use a copy compiled with those of its views and samplers
// fixed (`fixed`, the defines that name them), in which the branches of
// the reads that the draw's views never take are gone: the card runs a
// program's every branch under a mask, so the general read would cost
// all of its ways at every texel.
constexpr uint32_t kNoPixelProgram = 0x100;
enum : uint8_t { kBiasNone, kBiasInPixels, kBiasFixedStage };
constexpr uint32_t kViewSlots = 128;
struct GlProgram {
  uint32_t vs = 0, ps = 0;
  // The fixed copy's key: the coding and kind and the first mip of each
  // view the pair reads and the filter and wrap of each sampler (empty:
  // the pair as it is).
  std::vector<int32_t> fixed;
  // How the draw's depth bias is added. Where the pixel stage writes the
  // biased depth, the depth test runs after the program, on every pixel
  // the triangle covers. Most biases go through the fixed stage instead:
  // the constant part moves the vertices' depth (it is the same for the
  // whole triangle), the slope part is the card's polygon offset; then the
  // depth test runs before the program and hidden pixels cost nothing.
  uint8_t bias = kBiasNone;
  GLuint program = 0;
  bool failed = false;
  GLint vb = -1, vbBase = -1, vbStride = -1, hasVb = -1;
  GLint ib = -1, ibInfo = -1, ibBytes = -1;
  GLint vCb[gpu::kConstantSlots], pCb[gpu::kConstantSlots];
  GLint vCbBytes = -1, pCbBytes = -1;
  GLint views[kViewSlots];
  GLint viewInfo = -1;
  GLint samplers[gpu::kSamplerSlots];
  GLint depthBias = -1, zOffset = -1;
};

// A compiled compute program and its uniforms: the compute stage's
// constants and the pixel stage's (which some compute programs fall back
// on), its first kComputeViews views as textures or buffers.
constexpr uint32_t kComputeViews = 8;
struct GlCompute {
  uint32_t number = 0;
  GLuint program = 0;
  bool failed = false;
  GLint cCb[gpu::kConstantSlots], pCb[gpu::kConstantSlots];
  GLint cCbBytes = -1, pCbBytes = -1;
  GLint textures[kComputeViews], buffers[kComputeViews];
  GLint textureInfo = -1, bufferInfo = -1, imageSize = -1;
};

struct FboKey {
  GLuint colour[gpu::kRasterTargets];
  GLint colourMip[gpu::kRasterTargets];
  GLuint depth;
  GLint depthMip;
  bool operator==(const FboKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
struct Fbo {
  FboKey key;
  GLuint fbo;
};

// The card's time by pass: a timer query spans the draws of one pixel
// program in a row (kNoPixelProgram: depth alone). Its result is read once
// the card has it, never waited for while frames are drawn.
struct GlSpan {
  GLuint query = 0;
  uint32_t program = 0;
};
constexpr uint32_t kTimedPrograms = kNoPixelProgram + 1;
struct GlCardTimes {
  std::vector<GlSpan> issued;  // oldest first, from `head`
  size_t head = 0;
  std::vector<GLuint> idle;
  GlSpan open;  // query 0: none open
  uint64_t ns[kTimedPrograms] = {};
  uint32_t draws[kTimedPrograms] = {};
};

struct GlDevice {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::thread::id thread;
  char version[128] = {};
  char renderer[128] = {};
  GLuint vao = 0;
  GLuint readFbo = 0;
  std::deque<GlProgram> programs;  // stays where it is as more are compiled
  // The programs by their key's hash (a draw finds its copy without
  // comparing keys one by one); a hash's list holds those that share it.
  std::unordered_map<uint64_t, std::vector<GlProgram*>> programsByKey;
  std::vector<GlCompute> computes;
  // Compute programs on the card: a 4.3 context with its functions.
  bool compute = false;
  uint64_t dispatchesOnCard = 0, dispatchesInSoftware = 0;
  std::vector<Fbo> fbos;
  uint64_t onCard = 0, inSoftware = 0;
  // Reads of the card's pixels into memory (a map, a copy, a present, a
  // draw or dispatch left to the rasteriser) and their bytes.
  uint64_t readBacks = 0, readBackBytes = 0;
  // Draws left to the rasteriser by their programs (vertex << 8 | pixel,
  // 0xFF for none).
  uint32_t declined[65536] = {};
  const char* declinedWhy[65536] = {};
  const char* why = nullptr;  // the last draw's reason to leave it
  // QUILLFEN_GL_SKIP: program numbers (either stage) left to the rasteriser
  // (to find which program's text draws differently).
  bool skip[256] = {};
  bool warnedThread = false;
  // Names released on another thread, deleted on the next draw.
  std::mutex lateLock;
  std::vector<GLuint> lateBuffers, lateTextures;
  std::string vsPrelude, psPrelude, csPrelude;
  std::vector<GlResource*> resources;
  GlCardTimes times;
};
GlDevice* g_gl = nullptr;

bool OnGlThread() { return g_gl && std::this_thread::get_id() == g_gl->thread; }
void MakeCurrent() {
  if (SDL_GL_GetCurrentContext() != g_gl->context) SDL_GL_MakeCurrent(g_gl->window, g_gl->context);
}

void DeleteLate() {
  std::vector<GLuint> buffers, textures;
  {
    std::lock_guard<std::mutex> hold(g_gl->lateLock);
    buffers.swap(g_gl->lateBuffers);
    textures.swap(g_gl->lateTextures);
  }
  if (!textures.empty()) gl::DeleteTextures(GLsizei(textures.size()), textures.data());
  if (!buffers.empty()) gl::DeleteBuffers(GLsizei(buffers.size()), buffers.data());
}

// ---- the card's time -------------------------------------------------------------

// Spans kept before the oldest are looked at: by then a later read of the
// frame has flushed them to the card, so asking whether one is done never
// makes the driver flush the draws it is still gathering.
constexpr size_t kSpansInFlight = 256;

// Adds up the spans the card has finished (all of them when `wait`; else
// the oldest ones while more than kSpansInFlight are out).
void Times_Collect(GlCardTimes& t, bool wait) {
  while (t.head < t.issued.size()) {
    const GlSpan& span = t.issued[t.head];
    if (!wait) {
      if (t.issued.size() - t.head <= kSpansInFlight / 2) break;
      GLint ready = 0;
      gl::GetQueryObjectiv(span.query, GL_QUERY_RESULT_AVAILABLE, &ready);
      if (!ready) break;
    }
    GLuint64 ns = 0;
    gl::GetQueryObjectui64v(span.query, GL_QUERY_RESULT, &ns);
    t.ns[span.program] += ns;
    t.idle.push_back(span.query);
    ++t.head;
  }
  // The read ones leave the list now and then, so that it stays small.
  if (t.head == t.issued.size() || t.head >= 4 * kSpansInFlight) {
    t.issued.erase(t.issued.begin(), t.issued.begin() + std::ptrdiff_t(t.head));
    t.head = 0;
  }
}

void Times_Close(GlCardTimes& t) {
  if (!t.open.query) return;
  gl::EndQuery(GL_TIME_ELAPSED);
  t.issued.push_back(t.open);
  t.open.query = 0;
  if (t.issued.size() - t.head > kSpansInFlight) Times_Collect(t, false);
}

// Before a draw of `program` on the card: the span it belongs to.
void Times_Draw(GlCardTimes& t, uint32_t program) {
  if (program >= kTimedPrograms) program = kNoPixelProgram;
  if (t.open.query && t.open.program != program) Times_Close(t);
  if (!t.open.query) {
    if (t.idle.empty()) {
      GLuint q = 0;
      gl::GenQueries(1, &q);
      t.idle.push_back(q);
    }
    t.open.query = t.idle.back();
    t.idle.pop_back();
    t.open.program = program;
    gl::BeginQuery(GL_TIME_ELAPSED, t.open.query);
  }
  ++t.draws[program];
}

void Times_Release(GlCardTimes& t) {
  Times_Close(t);
  Times_Collect(t, true);
  if (!t.idle.empty()) gl::DeleteQueries(GLsizei(t.idle.size()), t.idle.data());
  t.idle.clear();
}

// ---- programs ----------------------------------------------------------------------

const char kCommon[] = R"(#version 330 core
float srgbToLinear(float c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }
vec3 srgbToLinear(vec3 c) { return vec3(srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b)); }
float linearToSrgb(float c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 1.0 / 2.4) - 0.055; }
vec3 linearToSrgb(vec3 c) { return vec3(linearToSrgb(c.r), linearToSrgb(c.g), linearToSrgb(c.b)); }
float clamp01(float v) { return clamp(v, 0.0, 1.0); }
float cbFloat_(samplerBuffer b, int at) { return texelFetch(b, at >> 4)[(at >> 2) & 3]; }
uint cbUint_(samplerBuffer b, int at) { return floatBitsToUint(cbFloat_(b, at)); }
vec4 cbVec4_(samplerBuffer b, int at) {
  if ((at & 15) == 0) return texelFetch(b, at >> 4);
  return vec4(cbFloat_(b, at), cbFloat_(b, at + 4), cbFloat_(b, at + 8), cbFloat_(b, at + 12));
}
#define cbHas(slot, bytes) (CB_BYTES[slot] >= (bytes))
#define cbFloat(slot, at) cbFloat_(CB_##slot, at)
#define cbUint(slot, at) cbUint_(CB_##slot, at)
#define cbVec4(slot, at) cbVec4_(CB_##slot, at)
#define cbVec3(slot, at) cbVec4(slot, at).xyz
mat4 cbRows_(samplerBuffer b, int at) {
  return mat4(cbVec4_(b, at), cbVec4_(b, at + 16), cbVec4_(b, at + 32), cbVec4_(b, at + 48));
}
// Row vectors: p * M, as the rasteriser's programs multiply.
#define cbMatrix(slot, at) cbRows_(CB_##slot, at)
vec4 rowTimes(vec4 p, mat4 m) { return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w; }
)";

std::string CbDeclarations(const char* prefix) {
  std::string s;
  char line[96];
  for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
    std::snprintf(line, sizeof line, "uniform samplerBuffer %sCb%u;\n#define CB_%u %sCb%u\n", prefix, k, k, prefix, k);
    s += line;
  }
  std::snprintf(line, sizeof line, "uniform int %sCbBytes[%u];\n#define CB_BYTES %sCbBytes\n", prefix,
                gpu::kConstantSlots, prefix);
  s += line;
  return s;
}

std::string VertexPrelude() {
  std::string s = kCommon;
  s += CbDeclarations("uV");
  s += R"(uniform usamplerBuffer uVb;
uniform int uVbBase;
uniform int uVbStride;
uniform int uHasVb;
int g_vbAt;
bool vbHas() { return uHasVb != 0; }
uint vbWord(int at) {
  int a = g_vbAt + at;
  int s = (a & 3) * 8;
  uint lo = texelFetch(uVb, a >> 2).r;
  if (s == 0) return lo;
  uint hi = texelFetch(uVb, (a >> 2) + 1).r;
  return (lo >> uint(s)) | (hi << uint(32 - s));
}
float vbFloat(int at) { return uintBitsToFloat(vbWord(at)); }
vec3 vbVec3(int at) { return vec3(vbFloat(at), vbFloat(at + 4), vbFloat(at + 8)); }
uint vbByte(int at) { int a = g_vbAt + at; return (texelFetch(uVb, a >> 2).r >> uint((a & 3) * 8)) & 255u; }
float halfToFloat(uint h) {
  uint e = (h >> 10) & 31u, m = h & 1023u;
  float v = e == 0u ? float(m) * exp2(-24.0) : e == 31u ? (m == 0u ? 65504.0 * 65536.0 : 0.0)
                                                        : (1.0 + float(m) / 1024.0) * exp2(float(e) - 15.0);
  return (h & 32768u) != 0u ? -v : v;
}
float vbHalf(int at) { return halfToFloat(vbByte(at) | (vbByte(at + 1) << 8)); }
// The instance's record in vertex slot 1 (its step rate from the draw's
// first instance); ibHas() false without one or past the stream.
uniform usamplerBuffer uIb;
uniform ivec4 uIbInfo;  // byte offset, stride, step rate, first instance
uniform int uIbBytes;
int g_ibAt;
bool ibHas() { return uIbInfo.y > 0 && g_ibAt >= 0 && g_ibAt + uIbInfo.y <= uIbBytes; }
uint ibByte(int at) { int a = g_ibAt + at; return (texelFetch(uIb, a >> 2).r >> uint((a & 3) * 8)) & 255u; }
uint ibWord(int at) { return ibByte(at) | (ibByte(at + 1) << 8) | (ibByte(at + 2) << 16) | (ibByte(at + 3) << 24); }
float ibFloat(int at) { return uintBitsToFloat(ibWord(at)); }
float ibHalf(int at) { return halfToFloat(ibByte(at) | (ibByte(at + 1) << 8)); }
float vbSnorm16(int at) {
  uint w = vbByte(at) | (vbByte(at + 1) << 8);
  int v = int(w) - (w >= 32768u ? 65536 : 0);
  return max(float(v) / 32767.0, -1.0);
}
// Colour bytes B, G, R, A as red, green, blue, alpha.
vec4 vbColourBgra(int at) {
  return vec4(float(vbByte(at + 2)), float(vbByte(at + 1)), float(vbByte(at)), float(vbByte(at + 3))) / 255.0;
}
)";
  return s;
}

std::string PixelPrelude() {
  std::string s = kCommon;
  s += CbDeclarations("uP");
  // The vertex stage's constants, which some pixel programs read too.
  char line[128];
  for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
    std::snprintf(line, sizeof line, "uniform samplerBuffer uVCb%u;\n", k);
    s += line;
  }
  std::snprintf(line, sizeof line, "uniform int uVCbBytes[%u];\n", gpu::kConstantSlots);
  s += line;
  s += R"(#define vcbHas(slot, bytes) (uVCbBytes[slot] >= (bytes))
#define vcbFloat(slot, at) cbFloat_(uVCb##slot, at)
#define vcbVec4(slot, at) cbVec4_(uVCb##slot, at)
#define vcbMatrix(slot, at) cbRows_(uVCb##slot, at)
)";
  for (uint32_t k = 0; k < kViewSlots; ++k) {
    std::snprintf(line, sizeof line, "uniform sampler2D uT%u;\n", k);
    s += line;
  }
  std::snprintf(line, sizeof line, "uniform ivec4 uViewInfo[%u];\n", kViewSlots);
  s += line;
  // A slot's view info and a sampler's (filter, wrap) by name: a fixed
  // copy of the program defines them as constants beforehand.
  for (uint32_t k = 0; k < kViewSlots; ++k) {
    std::snprintf(line, sizeof line, "#ifndef VI_%u\n#define VI_%u uViewInfo[%u]\n#endif\n", k, k, k);
    s += line;
  }
  for (uint32_t k = 0; k < gpu::kSamplerSlots; ++k) {
    std::snprintf(line, sizeof line, "uniform ivec2 uSI%u;\n#ifndef SI_%u\n#define SI_%u uSI%u\n#endif\n", k, k, k, k);
    s += line;
  }
  s += R"(// View info: the colour's coding (0 as stored, 1 decode from sRGB, 2 the
// stored sRGB bytes of a view that reads them plain; 4 added for a cube,
// its faces one below the other), the view's mips, the levels it has, its
// first mip.
vec4 code_(ivec4 vi, vec4 c) {
  int coding = vi.x & 3;
  if (coding == 1) c.rgb = srgbToLinear(c.rgb);
  else if (coding == 2) c.rgb = linearToSrgb(c.rgb);
  return c;
}
vec4 fetch_(sampler2D t, ivec4 vi, int m, ivec2 p, bool wrap) {
  ivec2 sz = textureSize(t, vi.w + m);
  if (wrap) p = p - sz * ivec2(floor(vec2(p) / vec2(sz)));
  else p = clamp(p, ivec2(0), sz - 1);
  return code_(vi, texelFetch(t, p, vi.w + m));
}
// A cube face's texel, clamped to the face.
vec4 faceFetch_(sampler2D t, ivec4 vi, int face, ivec2 size, ivec2 p) {
  p = clamp(p, ivec2(0), size - 1);
  return code_(vi, texelFetch(t, ivec2(p.x, p.y + face * size.y), vi.w));
}
// The rasteriser's cube read: the face of the major axis, its first mip,
// filtered (linear where the sampler says so) and clamped within the face.
vec4 sampleCube_(sampler2D t, ivec4 vi, ivec2 si, vec3 d) {
  if (vi.z == 0 || (vi.x & 4) == 0) return vec4(0.0);
  vec3 a = abs(d);
  int face;
  float s, u, m;
  if (a.x >= a.y && a.x >= a.z) {
    face = d.x >= 0.0 ? 0 : 1, m = a.x, s = d.x >= 0.0 ? -d.z : d.z, u = -d.y;
  } else if (a.y >= a.z) {
    face = d.y >= 0.0 ? 2 : 3, m = a.y, s = d.x, u = d.y >= 0.0 ? d.z : -d.z;
  } else {
    face = d.z >= 0.0 ? 4 : 5, m = a.z, s = d.z >= 0.0 ? d.x : -d.x, u = -d.y;
  }
  if (!(m > 0.0)) return vec4(0.0);
  ivec2 size = textureSize(t, vi.w);
  size.y /= 6;
  vec2 f = 0.5 * (vec2(s, u) / m + 1.0) * vec2(size);
  if ((si.x & 0x04) == 0) return faceFetch_(t, vi, face, size, ivec2(floor(f)));
  vec2 q = f - 0.5;
  ivec2 p = ivec2(floor(q));
  vec2 w = q - vec2(p);
  vec4 c0 = faceFetch_(t, vi, face, size, p), c1 = faceFetch_(t, vi, face, size, p + ivec2(1, 0));
  vec4 c2 = faceFetch_(t, vi, face, size, p + ivec2(0, 1)), c3 = faceFetch_(t, vi, face, size, p + ivec2(1, 1));
  return (c0 * (1.0 - w.x) + c1 * w.x) * (1.0 - w.y) + (c2 * (1.0 - w.x) + c3 * w.x) * w.y;
}
// The rasteriser's volume read: its first mip, the slices one below the
// other (their count above the low byte), bilinear in two slices and
// blended between them where the sampler's magnification is linear, else
// the nearest texel; wrapped or clamped on every axis by the sampler.
vec4 sliceFetch_(sampler2D t, ivec4 vi, ivec2 size, int depth, ivec3 p, bool wrap) {
  if (wrap) p = p - ivec3(size, depth) * ivec3(floor(vec3(p) / vec3(size, depth)));
  else p = clamp(p, ivec3(0), ivec3(size, depth) - 1);
  return code_(vi, texelFetch(t, ivec2(p.x, p.y + p.z * size.y), vi.w));
}
vec4 sliceSample_(sampler2D t, ivec4 vi, ivec2 size, int depth, vec2 f, int z, bool wrap) {
  vec2 q = f - 0.5;
  ivec2 p = ivec2(floor(q));
  vec2 w = q - vec2(p);
  vec4 c0 = sliceFetch_(t, vi, size, depth, ivec3(p, z), wrap), c1 = sliceFetch_(t, vi, size, depth, ivec3(p + ivec2(1, 0), z), wrap);
  vec4 c2 = sliceFetch_(t, vi, size, depth, ivec3(p + ivec2(0, 1), z), wrap);
  vec4 c3 = sliceFetch_(t, vi, size, depth, ivec3(p + ivec2(1, 1), z), wrap);
  return (c0 * (1.0 - w.x) + c1 * w.x) * (1.0 - w.y) + (c2 * (1.0 - w.x) + c3 * w.x) * w.y;
}
vec4 sampleVolume_(sampler2D t, ivec4 vi, ivec2 si, vec3 uvw) {
  if (vi.z == 0 || (vi.x & 8) == 0) return vec4(0.0);
  int depth = vi.x >> 8;
  ivec2 size = textureSize(t, vi.w);
  size.y /= depth;
  bool wrap = si.y != 0;
  vec3 f = uvw * vec3(vec2(size), float(depth));
  if ((si.x & 0x04) == 0) return sliceFetch_(t, vi, size, depth, ivec3(floor(f)), wrap);
  float sz = f.z - 0.5;
  int z0 = int(floor(sz));
  float tz = sz - float(z0);
  return sliceSample_(t, vi, size, depth, f.xy, z0, wrap) * (1.0 - tz) + sliceSample_(t, vi, size, depth, f.xy, z0 + 1, wrap) * tz;
}
vec4 level_(sampler2D t, ivec4 vi, int m, bool linear, bool wrap, vec2 uv) {
  vec2 f = uv * vec2(textureSize(t, vi.w + m));
  if (!linear) return fetch_(t, vi, m, ivec2(floor(f)), wrap);
  vec2 s = f - 0.5;
  ivec2 p = ivec2(floor(s));
  vec2 w = s - vec2(p);
  vec4 c0 = fetch_(t, vi, m, p, wrap), c1 = fetch_(t, vi, m, p + ivec2(1, 0), wrap);
  vec4 c2 = fetch_(t, vi, m, p + ivec2(0, 1), wrap), c3 = fetch_(t, vi, m, p + ivec2(1, 1), wrap);
  return (c0 * (1.0 - w.x) + c1 * w.x) * (1.0 - w.y) + (c2 * (1.0 - w.x) + c3 * w.x) * w.y;
}
vec4 sample_(sampler2D t, ivec4 vi, ivec2 si, vec2 uv, vec2 dx, vec2 dy) {
  if (vi.z == 0) return vec4(0.0);
  int flt = si.x;
  bool wrap = si.y != 0;
  if (dx == vec2(0.0) && dy == vec2(0.0)) return level_(t, vi, 0, (flt & 0x44) != 0, wrap, uv);
  vec2 top = vec2(textureSize(t, vi.w));
  float fx = max(abs(dx.x) * top.x, abs(dx.y) * top.y);
  float fy = max(abs(dy.x) * top.x, abs(dy.y) * top.y);
  float fp = max(fx, fy);
  float lod = fp > 1.0 ? log2(fp) : 0.0;
  lod = min(lod, float(vi.y - 1));
  bool linear = (flt & 0x40) != 0 || (fp > 1.0 ? (flt & 0x10) != 0 : (flt & 0x04) != 0);
  if ((flt & 0x01) == 0 && (flt & 0x40) == 0) return level_(t, vi, min(int(lod + 0.5), vi.z - 1), linear, wrap, uv);
  int m0 = int(lod);
  float f = lod - float(m0);
  vec4 o = level_(t, vi, min(m0, vi.z - 1), linear, wrap, uv);
  if (f > 0.0 && m0 + 1 < vi.y) o = o * (1.0 - f) + level_(t, vi, min(m0 + 1, vi.z - 1), linear, wrap, uv) * f;
  return o;
}
vec4 load_(sampler2D t, ivec4 vi, ivec2 p) { return vi.z == 0 ? vec4(0.0) : fetch_(t, vi, 0, p, false); }
ivec2 viewSize_(sampler2D t, ivec4 vi) { return vi.z == 0 ? ivec2(0) : textureSize(t, vi.w); }
// The rasteriser's reads of pixel view `slot`: footprints as (du, dv) per
// pixel to the right (dx) and downwards (dy).
#define SAMPLE(slot, smp, uv, dx, dy) sample_(uT##slot, VI_##slot, SI_##smp, uv, dx, dy)
#define LOAD(slot, p) load_(uT##slot, VI_##slot, p)
#define VIEWSIZE(slot) viewSize_(uT##slot, VI_##slot)
#define SAMPLECUBE(slot, smp, dir) sampleCube_(uT##slot, VI_##slot, SI_##smp, dir)
#define SAMPLEVOLUME(slot, smp, uvw) sampleVolume_(uT##slot, VI_##slot, SI_##smp, uvw)
)";
  return s;
}

std::string ComputePrelude() {
  std::string s = kCommon;
  s.replace(s.find("#version 330 core"), 17, "#version 430 core");
  s += CbDeclarations("uC");
  char line[160];
  for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
    std::snprintf(line, sizeof line, "uniform samplerBuffer uCPCb%u;\n", k);
    s += line;
  }
  std::snprintf(line, sizeof line, "uniform int uCPCbBytes[%u];\n", gpu::kConstantSlots);
  s += line;
  for (uint32_t k = 0; k < kComputeViews; ++k) {
    std::snprintf(line, sizeof line, "uniform sampler2D uCT%u;\nuniform usamplerBuffer uCB%u;\n", k, k);
    s += line;
  }
  // Texture views: (bound, first mip); buffer views: (first byte, bytes).
  std::snprintf(line, sizeof line, "uniform ivec2 uCTInfo[%u];\nuniform ivec2 uCBInfo[%u];\n", kComputeViews,
                kComputeViews);
  s += line;
  s += R"(#define pcbHas(slot, bytes) (uCPCbBytes[slot] >= (bytes))
#define pcbFloat(slot, at) cbFloat_(uCPCb##slot, at)
#define pcbVec4(slot, at) cbVec4_(uCPCb##slot, at)
vec4 cload_(sampler2D t, ivec2 info, ivec2 p) {
  if (info.x == 0) return vec4(0.0);
  ivec2 size = textureSize(t, info.y);
  return texelFetch(t, clamp(p, ivec2(0), size - 1), info.y);
}
#define CLOAD(slot, p) cload_(uCT##slot, uCTInfo[slot], p)
#define CBYTES(slot) uCBInfo[slot].y
float cfloat_(usamplerBuffer b, ivec2 info, int at) {
  if (at < 0 || at + 4 > info.y) return 0.0;
  return uintBitsToFloat(texelFetch(b, (info.x + at) >> 2).r);
}
#define CFLOAT(slot, at) cfloat_(uCB##slot, uCBInfo[slot], at)
layout(binding = 0) writeonly uniform image2D uCU0;
uniform ivec2 uCUSize;
void cstore_(ivec2 p, vec4 v) {
  if (all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, uCUSize))) imageStore(uCU0, p, v);
}
#define CSTORE(p, v) cstore_(p, v)
)";
  return s;
}

// A wide program's text defines ORVEX_MORE_VARYINGS and its g_more[4]:
// sixteen further varyings (the rasteriser's RasterWideVertex).
const char kVertexMain[] = R"(
out vec4 vv0;
out vec4 vv1;
#ifdef ORVEX_MORE_VARYINGS
out vec4 vvMore[4];
#endif
#ifdef ORVEX_Z_OFFSET
// The constant depth bias, in depth before the viewport's depth range.
uniform float uZOffset;
#endif
void main() {
  vec4 pos = vec4(0.0), v0 = vec4(0.0), v1 = vec4(0.0);
  g_vbAt = uVbBase + gl_VertexID * uVbStride;
  g_ibAt = uIbInfo.x + (uIbInfo.w + (uIbInfo.z != 0 ? gl_InstanceID / uIbInfo.z : 0)) * uIbInfo.y;
#ifdef ORVEX_MORE_VARYINGS
  for (int i = 0; i < 4; ++i) g_more[i] = vec4(0.0);
#endif
  vsMain(gl_VertexID, pos, v0, v1);
  vv0 = v0;
  vv1 = v1;
#ifdef ORVEX_MORE_VARYINGS
  for (int i = 0; i < 4; ++i) vvMore[i] = g_more[i];
#endif
  // y down and depth from 0 as the device has them.
  gl_Position = vec4(pos.x, -pos.y, 2.0 * pos.z - pos.w, pos.w);
#ifdef ORVEX_Z_OFFSET
  gl_Position.z += 2.0 * uZOffset * pos.w;
#endif
}
)";
// The rasterizer state's depth bias as the rasteriser adds it: units of
// the depth format, the slope of the triangle's depth, the clamp.
const char kDepthBias[] = R"(
uniform vec3 uDepthBias;
float biasedDepth() {
  float z = gl_FragCoord.z;
  float dz = max(abs(dFdx(z)), abs(dFdy(z)));
  float bias = uDepthBias.x + uDepthBias.y * dz;
  if (uDepthBias.z > 0.0 && bias > uDepthBias.z) bias = uDepthBias.z;
  if (uDepthBias.z < 0.0 && bias < uDepthBias.z) bias = uDepthBias.z;
  return z + bias;
}
)";
const char kPixelMain[] = R"(
in vec4 vv0;
in vec4 vv1;
#ifdef ORVEX_MORE_VARYINGS
in vec4 vvMore[4];
#endif
out vec4 out0;
out vec4 out1;
out vec4 out2;
out vec4 out3;
void main() {
#if ORVEX_DEPTH_BIAS
  gl_FragDepth = biasedDepth();
#endif
  vec4 o0 = vec4(0.0, 0.0, 0.0, 1.0), o1 = o0, o2 = o0, o3 = o0;
#ifdef ORVEX_MORE_VARYINGS
  for (int i = 0; i < 4; ++i) g_more[i] = vvMore[i];
#endif
  if (!psMain(vv0, vv1, o0, o1, o2, o3)) discard;
  out0 = o0;
  out1 = o1;
  out2 = o2;
  out3 = o3;
}
)";
const char kDepthOnlyMain[] = R"(
void main() {
#if ORVEX_DEPTH_BIAS
  gl_FragDepth = biasedDepth();
#endif
}
)";

GLuint Compile(GLenum kind, const std::string& text, uint32_t number) {
  const GLuint s = gl::CreateShader(kind);
  const char* src = text.c_str();
  gl::ShaderSource(s, 1, &src, nullptr);
  gl::CompileShader(s);
  GLint ok = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "quillfen: GL: the %s program %u does not compile: %s\n",
                 kind == GL_VERTEX_SHADER ? "vertex" : "pixel", number, log);
    gl::DeleteShader(s);
    return 0;
  }
  return s;
}

// After the text's "#version" line: the fixed copy's defines.
std::string WithDefines(const std::string& text, const std::string& defines) {
  if (defines.empty()) return text;
  const size_t line = text.find('\n');
  return line == std::string::npos ? text : text.substr(0, line + 1) + defines + text.substr(line + 1);
}

uint64_t ProgramKeyHash(uint32_t vs, uint32_t ps, uint8_t bias, const int32_t* fixed, uint32_t count) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint32_t v) {
    for (int b = 0; b < 4; ++b) {
      h ^= (v >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(vs);
  mix(ps);
  mix(bias);
  mix(count);
  for (uint32_t i = 0; i < count; ++i) mix(uint32_t(fixed[i]));
  return h;
}

// The defines of a fixed copy of `general`: its views' and samplers' words
// in slot order, as DrawOnCard lays them out.
std::string FixedDefines(const GlProgram& general, const int32_t* fixed, uint32_t count) {
  std::string text;
  char line[96];
  uint32_t at = 0;
  for (uint32_t k = 0; k < kViewSlots && at + 1 < count; ++k)
    if (general.views[k] >= 0) {
      std::snprintf(line, sizeof line, "#define VI_%u ivec4(%d, uViewInfo[%u].yz, %d)\n", k, int(fixed[at]), k,
                    int(fixed[at + 1]));
      at += 2;
      text += line;
    }
  for (uint32_t k = 0; k < gpu::kSamplerSlots && at + 1 < count; ++k)
    if (general.samplers[k] >= 0) {
      std::snprintf(line, sizeof line, "#define SI_%u ivec2(%d, %d)\n", k, int(fixed[at]), int(fixed[at + 1]));
      at += 2;
      text += line;
    }
  return text;
}

// The pair compiled as it is (`general` null, no words) or its copy fixed
// by the words (`general` the pair as it is).
GlProgram* ProgramFor(uint32_t vs, uint32_t ps, uint8_t bias, const int32_t* fixed, uint32_t count,
                      const GlProgram* general) {
  const uint64_t hash = ProgramKeyHash(vs, ps, bias, fixed, count);
  std::vector<GlProgram*>& same = g_gl->programsByKey[hash];
  for (GlProgram* p : same)
    if (p->vs == vs && p->ps == ps && p->bias == bias && p->fixed.size() == count &&
        (count == 0 || std::memcmp(p->fixed.data(), fixed, count * sizeof *fixed) == 0))
      return p->failed ? nullptr : p;
  const std::string defines = general && count ? FixedDefines(*general, fixed, count) : std::string();
  GlProgram p;
  p.vs = vs, p.ps = ps, p.bias = bias, p.fixed.assign(fixed, fixed + count);
  p.failed = true;
  const char* vsText = gpu::Glsl_Program(gpu::kStageVertex, vs);
  const char* psText = ps == kNoPixelProgram ? "" : gpu::Glsl_Program(gpu::kStagePixel, ps);
  GLuint v = 0, f = 0;
  if (vsText && psText) {
    v = Compile(GL_VERTEX_SHADER,
                WithDefines(g_gl->vsPrelude, bias == kBiasFixedStage ? "#define ORVEX_Z_OFFSET 1\n" : "") + vsText +
                    kVertexMain,
                vs);
    const std::string biasText =
        std::string(bias == kBiasInPixels ? "#define ORVEX_DEPTH_BIAS 1\n" : "#define ORVEX_DEPTH_BIAS 0\n") + kDepthBias;
    f = Compile(GL_FRAGMENT_SHADER,
                ps == kNoPixelProgram ? std::string("#version 330 core\n") + biasText + kDepthOnlyMain
                                      : WithDefines(g_gl->psPrelude, defines) + biasText + psText + kPixelMain,
                ps);
  }
  if (v && f) {
    const GLuint prog = gl::CreateProgram();
    gl::AttachShader(prog, v);
    gl::AttachShader(prog, f);
    for (GLuint k = 0; k < 4 && ps != kNoPixelProgram; ++k) {
      char name[8];
      std::snprintf(name, sizeof name, "out%u", k);
      gl::BindFragDataLocation(prog, k, name);
    }
    gl::LinkProgram(prog);
    GLint ok = 0;
    gl::GetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      gl::GetProgramInfoLog(prog, sizeof log, nullptr, log);
      std::fprintf(stderr, "quillfen: GL: the programs %u and %u do not link: %s\n", vs, ps, log);
      gl::DeleteProgram(prog);
    } else {
      p.program = prog;
      p.failed = false;
    }
  }
  if (v) gl::DeleteShader(v);
  if (f) gl::DeleteShader(f);
  if (!p.failed) {
    const GLuint prog = p.program;
    gl::UseProgram(prog);
    // Texture units: the vertex data first, then the constants, then views.
    GLint unit = 0;
    auto bind = [&](const char* name) {
      const GLint at = gl::GetUniformLocation(prog, name);
      if (at >= 0) gl::Uniform1i(at, unit++);
      return at < 0 ? -1 : unit - 1;
    };
    p.vb = bind("uVb");
    p.vbBase = gl::GetUniformLocation(prog, "uVbBase");
    p.vbStride = gl::GetUniformLocation(prog, "uVbStride");
    p.hasVb = gl::GetUniformLocation(prog, "uHasVb");
    p.ib = bind("uIb");
    p.ibInfo = gl::GetUniformLocation(prog, "uIbInfo");
    p.ibBytes = gl::GetUniformLocation(prog, "uIbBytes");
    char name[32];
    for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
      std::snprintf(name, sizeof name, "uVCb%u", k);
      p.vCb[k] = bind(name);
      std::snprintf(name, sizeof name, "uPCb%u", k);
      p.pCb[k] = bind(name);
    }
    p.vCbBytes = gl::GetUniformLocation(prog, "uVCbBytes");
    p.pCbBytes = gl::GetUniformLocation(prog, "uPCbBytes");
    for (uint32_t k = 0; k < kViewSlots; ++k) {
      std::snprintf(name, sizeof name, "uT%u", k);
      p.views[k] = bind(name);
    }
    p.viewInfo = gl::GetUniformLocation(prog, "uViewInfo");
    for (uint32_t k = 0; k < gpu::kSamplerSlots; ++k) {
      std::snprintf(name, sizeof name, "uSI%u", k);
      p.samplers[k] = gl::GetUniformLocation(prog, name);
    }
    p.depthBias = gl::GetUniformLocation(prog, "uDepthBias");
    p.zOffset = gl::GetUniformLocation(prog, "uZOffset");
  }
  g_gl->programs.push_back(p);
  same.push_back(&g_gl->programs.back());
  return p.failed ? nullptr : &g_gl->programs.back();
}

GlCompute* ComputeFor(uint32_t number) {
  for (GlCompute& p : g_gl->computes)
    if (p.number == number) return p.failed ? nullptr : &p;
  GlCompute p;
  p.number = number;
  p.failed = true;
  if (const char* text = gpu::Glsl_Program(gpu::kStageCompute, number)) {
    const GLuint shader = gl::CreateShader(GL_COMPUTE_SHADER);
    const std::string source = g_gl->csPrelude + text;
    const char* src = source.c_str();
    gl::ShaderSource(shader, 1, &src, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      gl::GetShaderInfoLog(shader, sizeof log, nullptr, log);
      std::fprintf(stderr, "quillfen: GL: the compute program %u does not compile: %s\n", number, log);
    } else {
      const GLuint prog = gl::CreateProgram();
      gl::AttachShader(prog, shader);
      gl::LinkProgram(prog);
      gl::GetProgramiv(prog, GL_LINK_STATUS, &ok);
      if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(prog, sizeof log, nullptr, log);
        std::fprintf(stderr, "quillfen: GL: the compute program %u does not link: %s\n", number, log);
        gl::DeleteProgram(prog);
      } else {
        p.program = prog;
        p.failed = false;
      }
    }
    gl::DeleteShader(shader);
  }
  if (!p.failed) {
    gl::UseProgram(p.program);
    GLint unit = 0;
    auto bind = [&](const char* name) {
      const GLint at = gl::GetUniformLocation(p.program, name);
      if (at >= 0) gl::Uniform1i(at, unit++);
      return at < 0 ? -1 : unit - 1;
    };
    char name[32];
    for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
      std::snprintf(name, sizeof name, "uCCb%u", k);
      p.cCb[k] = bind(name);
      std::snprintf(name, sizeof name, "uCPCb%u", k);
      p.pCb[k] = bind(name);
    }
    for (uint32_t k = 0; k < kComputeViews; ++k) {
      std::snprintf(name, sizeof name, "uCT%u", k);
      p.textures[k] = bind(name);
      std::snprintf(name, sizeof name, "uCB%u", k);
      p.buffers[k] = bind(name);
    }
    p.cCbBytes = gl::GetUniformLocation(p.program, "uCCbBytes");
    p.pCbBytes = gl::GetUniformLocation(p.program, "uCPCbBytes");
    p.textureInfo = gl::GetUniformLocation(p.program, "uCTInfo");
    p.bufferInfo = gl::GetUniformLocation(p.program, "uCBInfo");
    p.imageSize = gl::GetUniformLocation(p.program, "uCUSize");
  }
  g_gl->computes.push_back(p);
  return p.failed ? nullptr : &g_gl->computes.back();
}

// ---- resources on the card ---------------------------------------------------------

GlResource* DataOf(Resource* r) {
  GlResource* d = static_cast<GlResource*>(r->BackendData());
  if (!d) {
    d = new GlResource();
    if (!r->IsBuffer()) d->format = FormatOf(r->Texture().format, r->Texture().bindFlags);
    d->owner = r;
    std::lock_guard<std::mutex> hold(g_gl->lateLock);
    d->index = g_gl->resources.size();
    g_gl->resources.push_back(d);
    r->SetBackendData(d);
  }
  return d;
}

// The buffer's bytes on the card as they are in memory.
bool SyncBuffer(Resource* r) {
  GlResource* d = DataOf(r);
  if (!d->buffer) {
    gl::GenBuffers(1, &d->buffer);
    d->uploaded = 0;
  }
  if (d->uploaded == r->Changes()) return true;
  const uint8_t* mem = r->MemoryForUpload(0);
  if (!mem) return false;
  gl::BindBuffer(GL_TEXTURE_BUFFER, d->buffer);
  gl::BufferData(GL_TEXTURE_BUFFER, GLsizeiptr(r->Buffer().byteWidth), mem, GL_STREAM_DRAW);
  gl::BindBuffer(GL_TEXTURE_BUFFER, 0);
  d->uploaded = r->Changes();
  return true;
}
GLuint BufferView(Resource* r, bool words) {
  GlResource* d = DataOf(r);
  GLuint& view = words ? d->wordView : d->vec4View;
  if (!view) {
    gl::GenTextures(1, &view);
    gl::BindTexture(GL_TEXTURE_BUFFER, view);
    gl::TexBuffer(GL_TEXTURE_BUFFER, words ? GL_R32UI : GL_RGBA32F, d->buffer);
    gl::BindTexture(GL_TEXTURE_BUFFER, 0);
  }
  return view;
}

// A cube texture: six square faces, each with its mips.
bool IsCube(Resource* r) {
  const gpu::TextureDesc& t = r->Texture();
  return r->Dimension() == 2 && t.arraySize == 6 && (t.miscFlags & gpu::kMiscTextureCube) && t.width == t.height &&
         r->SubresourceCount() == 6 * t.mipLevels;
}

// A volume: slices of one size through its depth.
bool IsVolume(Resource* r) { return r->Dimension() == 3; }

// Textures the device takes: one- (as rows of one texel's height) and
// two-dimensional, one slice, one sample; cubes and volumes where `cubes`
// (views).
bool TextureFits(Resource* r, bool cubes) {
  if (cubes && IsVolume(r)) return r->Texture().sampleCount <= 1 && DataOf(r)->format.internal != 0;
  if (r->Dimension() != 1 && r->Dimension() != 2) return false;
  const gpu::TextureDesc& t = r->Texture();
  const bool plain = t.arraySize == 1 && !(t.miscFlags & gpu::kMiscTextureCube);
  return (plain || (cubes && IsCube(r))) && t.sampleCount <= 1 && DataOf(r)->format.internal != 0;
}

// The texture on the card, its memory uploaded where it changed. A cube
// (read by views only, never drawn to) lives as one 2D texture whose mips
// hold the six faces one below the other, +X first, as the pixel programs'
// SAMPLECUBE reads them; a volume likewise as its slices one below the
// other, the first on top, as SAMPLEVOLUME reads them.
bool SyncTexture(Resource* r, bool cubes = false) {
  if (!TextureFits(r, cubes)) return false;
  GlResource* d = DataOf(r);
  const gpu::TextureDesc& t = r->Texture();
  const GlFormat& f = d->format;
  const bool volume = IsVolume(r);
  const bool cube = !volume && t.arraySize == 6;
  const bool fresh = d->texture == 0;
  if (fresh) {
    gl::GenTextures(1, &d->texture);
    gl::BindTexture(GL_TEXTURE_2D, d->texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.mipLevels - 1));
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (f.alphaOnly) {
      const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      gl::TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    d->uploaded = 0;
  } else {
    gl::BindTexture(GL_TEXTURE_2D, d->texture);
  }
  if (d->uploaded != r->Changes()) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> decoded, stacked;
    for (uint32_t m = 0; m < t.mipLevels; ++m) {
      uint32_t w, h, dd;
      r->LevelSize(m, &w, &h, &dd);
      const uint32_t faces = cube ? 6 : volume ? dd : 1;
      const bool layered = cube || volume;
      const uint32_t texelBytes = f.decode ? 4 : f.texelBytes;
      const size_t faceBytes = size_t(w) * h * texelBytes;
      stacked.assign(layered ? faceBytes * faces : 0, 0);
      const void* pixels = nullptr;
      for (uint32_t face = 0; face < faces; ++face) {
        const uint32_t sub = volume ? m : face * t.mipLevels + m;
        const uint8_t* mem = r->MemoryForUpload(sub);
        if (volume && mem) mem += size_t(face) * r->SubresourceRowPitch(sub) * gpu::Format_RowCount(t.format, h);
        pixels = mem;
        const uint32_t pitch = r->SubresourceRowPitch(sub);
        if (f.decode && mem) {
          decoded.resize(size_t(w) * h * 4);
          for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
              float c[4] = {0, 0, 0, 0};
              gpu::Raster_ReadTexel(mem, t.format, pitch, x, y, c);
              for (int k = 0; k < 4; ++k) {
                const float v = c[k] < 0 ? 0 : c[k] > 1 ? 1 : c[k];
                decoded[(size_t(y) * w + x) * 4 + k] = uint8_t(v * 255.0f + 0.5f);
              }
            }
          pixels = decoded.data();
        }
        if (layered && pixels) {
          const uint8_t* from = static_cast<const uint8_t*>(pixels);
          const size_t rowBytes = size_t(w) * texelBytes;
          const size_t fromPitch = f.decode ? rowBytes : (pitch >= rowBytes ? pitch : rowBytes);
          for (uint32_t y = 0; y < h; ++y)
            std::memcpy(&stacked[face * faceBytes + y * rowBytes], from + y * fromPitch, rowBytes);
        }
      }
      if (layered) pixels = stacked.data();
      const GLsizei glH = GLsizei(h * faces);
      if (fresh) gl::TexImage2D(GL_TEXTURE_2D, GLint(m), GLint(f.internal), GLsizei(w), glH, 0, f.format, f.type, pixels);
      else gl::TexSubImage2D(GL_TEXTURE_2D, GLint(m), 0, 0, GLsizei(w), glH, f.format, f.type, pixels);
    }
    d->uploaded = r->Changes();
  }
  gl::BindTexture(GL_TEXTURE_2D, 0);
  return true;
}

void ForgetFbosOf(GLuint texture) {
  for (size_t i = 0; i < g_gl->fbos.size();) {
    const FboKey& k = g_gl->fbos[i].key;
    bool uses = k.depth == texture;
    for (GLuint c : k.colour) uses = uses || c == texture;
    if (uses) {
      gl::DeleteFramebuffers(1, &g_gl->fbos[i].fbo);
      g_gl->fbos[i] = g_gl->fbos.back();
      g_gl->fbos.pop_back();
    } else {
      ++i;
    }
  }
}

void Forget(Resource* r) {
  GlResource* d = static_cast<GlResource*>(r->BackendData());
  r->SetBackendData(nullptr);
  if (!d) return;
  if (g_gl) {
    std::lock_guard<std::mutex> hold(g_gl->lateLock);
    GlResource* last = g_gl->resources.back();
    last->index = d->index;
    g_gl->resources[d->index] = last;
    g_gl->resources.pop_back();
  }
  if (g_gl && OnGlThread()) {
    MakeCurrent();
    if (d->texture) ForgetFbosOf(d->texture);
    const GLuint textures[3] = {d->texture, d->wordView, d->vec4View};
    gl::DeleteTextures(3, textures);
    if (d->buffer) gl::DeleteBuffers(1, &d->buffer);
  } else if (g_gl) {
    // A loader thread's release: the names go with the next draw (no
    // framebuffer holds a texture that was never a target of a draw).
    std::lock_guard<std::mutex> hold(g_gl->lateLock);
    for (GLuint t : {d->texture, d->wordView, d->vec4View})
      if (t) g_gl->lateTextures.push_back(t);
    if (d->buffer) g_gl->lateBuffers.push_back(d->buffer);
  }
  delete d;
}

void Fetch(Resource* r) {
  GlResource* d = static_cast<GlResource*>(r->BackendData());
  if (!d || !d->texture || !g_gl) return;
  if (!OnGlThread()) {
    if (!g_gl->warnedThread) std::fprintf(stderr, "quillfen: GL: a target read on another thread keeps its old pixels\n");
    g_gl->warnedThread = true;
    return;
  }
  MakeCurrent();
  ++g_gl->readBacks;
  // The read is not a pass's work.
  Times_Close(g_gl->times);
  const gpu::TextureDesc& t = r->Texture();
  const GlFormat& f = d->format;
  gl::Disable(GL_FRAMEBUFFER_SRGB);
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, g_gl->readFbo);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  const GLenum attach = f.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : f.depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
  for (uint32_t m = 0; m < t.mipLevels; ++m) {
    uint32_t w, h, dd;
    r->LevelSize(m, &w, &h, &dd);
    gl::FramebufferTexture2D(GL_READ_FRAMEBUFFER, attach, GL_TEXTURE_2D, d->texture, GLint(m));
    if (!f.depth) gl::ReadBuffer(GL_COLOR_ATTACHMENT0);
    else gl::ReadBuffer(GL_NONE);
    if (gl::CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      gl::ReadPixels(0, 0, GLsizei(w), GLsizei(h), f.format, f.type, BackendAccess::Memory(r, m));
      g_gl->readBackBytes += uint64_t(w) * h * f.texelBytes;
    }
    gl::FramebufferTexture2D(GL_READ_FRAMEBUFFER, attach, GL_TEXTURE_2D, 0, 0);
  }
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  d->uploaded = r->Changes();
}

// The card's copy of a target becomes the newer one.
void Drawn(Resource* r) {
  r->SetBackendNewer(true);
  DataOf(r)->uploaded = r->Changes();
}

GLuint FboFor(const FboKey& key) {
  for (const Fbo& f : g_gl->fbos)
    if (f.key == key) return f.fbo;
  Fbo f{key, 0};
  gl::GenFramebuffers(1, &f.fbo);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, f.fbo);
  GLenum buffers[gpu::kRasterTargets];
  for (uint32_t k = 0; k < gpu::kRasterTargets; ++k) {
    buffers[k] = key.colour[k] ? GL_COLOR_ATTACHMENT0 + k : GL_NONE;
    if (key.colour[k])
      gl::FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D, key.colour[k],
                               key.colourMip[k]);
  }
  gl::DrawBuffers(gpu::kRasterTargets, buffers);
  // A negative depth mip is -1 - the mip of a depth and stencil texture.
  if (key.depth)
    gl::FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, key.depthMip < 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                             GL_TEXTURE_2D, key.depth, key.depthMip < 0 ? -1 - key.depthMip : key.depthMip);
  if (gl::CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    gl::DeleteFramebuffers(1, &f.fbo);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return 0;
  }
  g_gl->fbos.push_back(f);
  return f.fbo;
}

bool Renderable(const GlFormat& f) { return f.internal && !f.decode && !f.alphaOnly; }

// A framebuffer of one colour target or one depth view alone (the clears).
GLuint SingleFbo(View* v, bool depth) {
  Resource* r = v->GetResource();
  if (!SyncTexture(r) || !Renderable(DataOf(r)->format) || DataOf(r)->format.depth != depth) return 0;
  FboKey key{};
  const GLint mip = GLint(v->Desc().mostDetailedMip);
  if (depth) {
    key.depth = DataOf(r)->texture;
    key.depthMip = DataOf(r)->format.stencil ? -1 - mip : mip;
  } else {
    key.colour[0] = DataOf(r)->texture;
    key.colourMip[0] = mip;
  }
  return FboFor(key);
}

bool Ready() {
  if (!g_gl || !OnGlThread()) return false;
  MakeCurrent();
  DeleteLate();
  return true;
}

bool ClearTarget(View* target, const float colour[4]) {
  if (!Ready() || target->GetResource()->IsBuffer() || target->GetResource()->Dimension() != 2) return false;
  const GLuint fbo = SingleFbo(target, false);
  if (!fbo) return false;
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  gl::Disable(GL_FRAMEBUFFER_SRGB);
  gl::Disable(GL_SCISSOR_TEST);
  gl::ColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::ClearBufferfv(GL_COLOR, 0, colour);
  Drawn(target->GetResource());
  return true;
}

bool ClearDepth(View* depth, bool clearDepth, float value, bool clearStencil, uint8_t stencil) {
  if (!Ready() || depth->GetResource()->Dimension() != 2) return false;
  const GLuint fbo = SingleFbo(depth, true);
  if (!fbo) return false;
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  gl::Disable(GL_SCISSOR_TEST);
  gl::DepthMask(GL_TRUE);
  gl::StencilMask(0xFF);
  const bool hasStencil = DataOf(depth->GetResource())->format.stencil;
  if (clearDepth && clearStencil && hasStencil) {
    gl::ClearBufferfi(GL_DEPTH_STENCIL, 0, value, stencil);
  } else {
    if (clearDepth) gl::ClearBufferfv(GL_DEPTH, 0, &value);
    if (clearStencil && hasStencil) {
      const GLint s = stencil;
      gl::ClearBufferiv(GL_STENCIL, 0, &s);
    }
  }
  Drawn(depth->GetResource());
  return true;
}

// ---- fixed function ----------------------------------------------------------------

GLenum BlendFactorOf(uint32_t f) {
  switch (f) {
    case 1: return GL_ZERO;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}
GLenum BlendOpOf(uint32_t op) {
  switch (op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}
GLenum CompareOf(uint32_t f) { return f >= 1 && f <= 8 ? GL_NEVER + (f - 1) : GL_ALWAYS; }
GLenum StencilOpOf(uint32_t op) {
  switch (op) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: return GL_INCR;
    case 5: return GL_DECR;
    case 6: return GL_INVERT;
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

void SetBlend(const Context* c, uint32_t targets) {
  const State* s = BackendAccess::Blend(c);
  gpu::BlendDesc d{};
  if (s) d = s->Blend();
  else
    for (gpu::BlendTargetDesc& t : d.targets) t.writeMask = 15;
  for (uint32_t k = 0; k < targets; ++k) {
    const gpu::BlendTargetDesc& b = d.targets[d.independentBlend ? k : 0];
    gl::ColorMaski(k, b.writeMask & 1, (b.writeMask >> 1) & 1, (b.writeMask >> 2) & 1, (b.writeMask >> 3) & 1);
    if (!b.enable) {
      gl::Disablei(GL_BLEND, k);
      continue;
    }
    gl::Enablei(GL_BLEND, k);
    if (gl::BlendFuncSeparatei) {
      gl::BlendFuncSeparatei(k, BlendFactorOf(b.src), BlendFactorOf(b.dest), BlendFactorOf(b.srcAlpha),
                             BlendFactorOf(b.destAlpha));
      gl::BlendEquationSeparatei(k, BlendOpOf(b.op), BlendOpOf(b.opAlpha));
    } else if (k == 0) {
      gl::BlendFuncSeparate(BlendFactorOf(b.src), BlendFactorOf(b.dest), BlendFactorOf(b.srcAlpha),
                            BlendFactorOf(b.destAlpha));
      gl::BlendEquationSeparate(BlendOpOf(b.op), BlendOpOf(b.opAlpha));
    }
  }
}

void SetRasterizer(const Context* c) {
  gpu::RasterizerDesc r{3, 3, 0, 0, 0, 0, 1, 0, 0, 0};
  if (const State* s = c->BoundRasterizer()) r = s->Rasterizer();
  if (r.cullMode == 2 || r.cullMode == 3) {
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(r.cullMode == 2 ? GL_FRONT : GL_BACK);
  } else {
    gl::Disable(GL_CULL_FACE);
  }
  // The device's clockwise fronts with y down are counter-clockwise ones in
  // the window's coordinates of the flipped picture.
  gl::FrontFace(r.frontCounterClockwise ? GL_CW : GL_CCW);
  gl::PolygonMode(GL_FRONT_AND_BACK, r.fillMode == 2 ? GL_LINE : GL_FILL);
  const gpu::ScissorRect* sc = BackendAccess::Scissor(c);
  if (r.scissor && sc) {
    gl::Enable(GL_SCISSOR_TEST);
    const int32_t w = sc->right > sc->left ? sc->right - sc->left : 0;
    const int32_t h = sc->bottom > sc->top ? sc->bottom - sc->top : 0;
    gl::Scissor(sc->left, sc->top, w, h);
  } else {
    gl::Disable(GL_SCISSOR_TEST);
  }
  if (r.depthClip) gl::Disable(GL_DEPTH_CLAMP);
  else gl::Enable(GL_DEPTH_CLAMP);
}

void SetDepthStencil(const Context* c, bool hasDepth, bool hasStencil) {
  gpu::DepthStencilDesc d{1, 1, 2, 0, 0xFF, 0xFF, {1, 1, 1, 8}, {1, 1, 1, 8}};
  if (const State* s = c->BoundDepthState()) d = s->DepthStencil();
  if (d.depthEnable && hasDepth) {
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(CompareOf(d.depthFunc));
    gl::DepthMask(d.depthWriteMask ? GL_TRUE : GL_FALSE);
  } else {
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
  }
  if (d.stencilEnable && hasStencil) {
    gl::Enable(GL_STENCIL_TEST);
    const GLint ref = GLint(c->StencilRef() & 0xFF);
    gl::StencilFuncSeparate(GL_FRONT, CompareOf(d.front.func), ref, d.stencilReadMask);
    gl::StencilFuncSeparate(GL_BACK, CompareOf(d.back.func), ref, d.stencilReadMask);
    gl::StencilOpSeparate(GL_FRONT, StencilOpOf(d.front.failOp), StencilOpOf(d.front.depthFailOp),
                          StencilOpOf(d.front.passOp));
    gl::StencilOpSeparate(GL_BACK, StencilOpOf(d.back.failOp), StencilOpOf(d.back.depthFailOp),
                          StencilOpOf(d.back.passOp));
    gl::StencilMask(d.stencilWriteMask);
  } else {
    gl::Disable(GL_STENCIL_TEST);
  }
}

// ---- draws -------------------------------------------------------------------------

uint32_t ProgramOf(const Context* c, uint32_t stage) {
  const gpu::Shader* s = BackendAccess::ShaderAt(c, stage);
  return s ? s->Program() : 0xFFFFFFFFu;
}

bool DrawOnCard(Context* c, const gpu::BackendDrawArgs& a);
// A draw left to the rasteriser, with the line of the device that left it.
bool Decline(int line) {
  static char lines[2000][8];
  ++g_gl->inSoftware;
  if (line > 0 && line < 2000) {
    std::snprintf(lines[line], sizeof lines[line], "%d", line);
    g_gl->why = lines[line];
  }
  return false;
}
bool Draw(Context* c, const gpu::BackendDrawArgs& a) {
  if (!Ready()) return false;
  if (DrawOnCard(c, a)) return true;
  const uint32_t vs = ProgramOf(c, gpu::kStageVertex), ps = ProgramOf(c, gpu::kStagePixel);
  const uint32_t pair = (vs < 256 ? vs : 0xFF) << 8 | (ps < 256 ? ps : 0xFF);
  ++g_gl->declined[pair];
  g_gl->declinedWhy[pair] = g_gl->why;
  return false;
}
bool DrawOnCard(Context* c, const gpu::BackendDrawArgs& a) {
  const uint32_t topology = c->Topology();
  GLenum mode;
  if (topology == gpu::kTopologyTriangleList) mode = GL_TRIANGLES;
  else if (topology == gpu::kTopologyTriangleStrip) mode = GL_TRIANGLE_STRIP;
  else if (topology == gpu::kTopologyLineList) mode = GL_LINES;
  else return Decline(__LINE__);
  // The programs: the vertex one with text, the pixel one with text or none
  // at all (depth alone, as the rasteriser draws without a pixel program).
  const uint32_t vsNumber = ProgramOf(c, gpu::kStageVertex);
  const uint32_t psNumber = ProgramOf(c, gpu::kStagePixel);
  const bool noPixel = psNumber >= 256 || !gpu::Raster_PixelProgram(psNumber);
  if (vsNumber >= 256 || !gpu::Raster_VertexProgram(vsNumber) || g_gl->skip[vsNumber] ||
      (!noPixel && g_gl->skip[psNumber]))
    return Decline(__LINE__);
  const gpu::Viewport* vp = BackendAccess::FirstViewport(c);
  if (!vp) return Decline(__LINE__);
  // The rasteriser adds the bias to the triangle's depth after the
  // viewport, clamped where the clamp is set (its lines take none);
  // without a clamp and with a depth range to scale by, the fixed stage
  // adds the same.
  uint8_t bias = kBiasNone;
  if (c->BoundDepth() && mode != GL_LINES)
    if (const State* rs = c->BoundRasterizer()) {
      const gpu::RasterizerDesc& rd = rs->Rasterizer();
      if (rd.depthBias != 0 || rd.slopeScaledDepthBias != 0.0f)
        bias = rd.depthBiasClamp == 0.0f && vp->maxDepth != vp->minDepth ? kBiasFixedStage : kBiasInPixels;
    }
  GlProgram* p = ProgramFor(vsNumber, noPixel ? kNoPixelProgram : psNumber, bias, nullptr, 0, nullptr);
  if (!p) return Decline(__LINE__);
  // Targets.
  FboKey key{};
  uint32_t targetCount = 0;
  bool srgbTarget = false;
  uint32_t width = 0, height = 0;
  for (uint32_t k = 0; k < gpu::kRasterTargets; ++k) {
    View* t = c->BoundTarget(k);
    if (!t) continue;
    Resource* r = t->GetResource();
    if (r->IsBuffer() || !SyncTexture(r) || !Renderable(DataOf(r)->format) || DataOf(r)->format.depth)
      return Decline(__LINE__);
    key.colour[k] = DataOf(r)->texture;
    key.colourMip[k] = GLint(t->Desc().mostDetailedMip);
    targetCount = k + 1;
    if (k == 0) {
      const uint32_t vf = t->Desc().format;
      srgbTarget = vf == gpu::kFmtR8G8B8A8UnormSrgb || vf == gpu::kFmtB8G8R8A8UnormSrgb;
    }
    uint32_t d;
    r->LevelSize(t->Desc().mostDetailedMip, &width, &height, &d);
  }
  for (uint32_t k = gpu::kRasterTargets; k < gpu::kTargetSlots; ++k)
    if (c->BoundTarget(k)) return Decline(__LINE__);
  View* depth = c->BoundDepth();
  bool hasStencil = false;
  if (depth) {
    Resource* r = depth->GetResource();
    if (!SyncTexture(r) || !DataOf(r)->format.depth) return Decline(__LINE__);
    hasStencil = DataOf(r)->format.stencil;
    key.depth = DataOf(r)->texture;
    const GLint mip = GLint(depth->Desc().mostDetailedMip);
    key.depthMip = hasStencil ? -1 - mip : mip;
  }
  if (!targetCount && !depth) return Decline(__LINE__);
  // Vertex data: slot 0 as words; its offset and stride whole words.
  Resource* vb = BackendAccess::VertexAt(c, 0);
  const gpu::InputLayout* layout = BackendAccess::Layout(c);
  const uint32_t stride = BackendAccess::StrideAt(c, 0), offset = BackendAccess::OffsetAt(c, 0);
  if (vb && (!SyncBuffer(vb))) return Decline(__LINE__);
  // Instance records: slot 1's, as the programs read them.
  Resource* instances = nullptr;
  for (uint32_t slot = 0; layout && slot < gpu::kVertexSlots; ++slot) {
    if (!layout->PerInstance(slot)) continue;
    if (slot != 1) return Decline(__LINE__);
    instances = BackendAccess::VertexAt(c, 1);
  }
  if (a.instances != 1 && !instances) return Decline(__LINE__);
  if (instances && !SyncBuffer(instances)) return Decline(__LINE__);
  // Index data.
  Resource* ib = a.indexed ? BackendAccess::Index(c) : nullptr;
  if (a.indexed && (!ib || !SyncBuffer(ib))) return Decline(__LINE__);
  // Constants of both stages.
  GLint cbBytes[2][gpu::kConstantSlots] = {};
  for (uint32_t st = 0; st < 2; ++st) {
    const uint32_t stage = st == 0 ? gpu::kStageVertex : gpu::kStagePixel;
    const GLint* locs = st == 0 ? p->vCb : p->pCb;
    for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
      Resource* b = BackendAccess::ConstantsAt(c, stage, k);
      if (!b || locs[k] < 0) continue;
      if (!SyncBuffer(b)) return Decline(__LINE__);
      cbBytes[st][k] = GLint(b->Buffer().byteWidth);
    }
  }
  // Pixel views: the textures the program reads.
  static GLint viewInfo[kViewSlots][4];
  std::memset(viewInfo, 0, sizeof viewInfo);
  for (uint32_t k = 0; k < kViewSlots; ++k) {
    if (p->views[k] < 0) continue;
    View* v = BackendAccess::ViewAt(c, gpu::kStagePixel, k);
    if (!v) continue;
    Resource* r = v->GetResource();
    if (r->IsBuffer() || !SyncTexture(r, true)) return Decline(__LINE__);
    const gpu::ViewDesc& vd = v->Desc();
    const uint32_t mips = vd.mipLevels ? vd.mipLevels : 1;
    const uint32_t have = r->Texture().mipLevels > vd.mostDetailedMip ? r->Texture().mipLevels - vd.mostDetailedMip : 0;
    const bool viewSrgb = vd.format == gpu::kFmtR8G8B8A8UnormSrgb || vd.format == gpu::kFmtB8G8R8A8UnormSrgb ||
                          vd.format == gpu::kFmtBC1UnormSrgb || vd.format == gpu::kFmtBC2UnormSrgb ||
                          vd.format == gpu::kFmtBC3UnormSrgb;
    const bool storedSrgb = DataOf(r)->format.internal == GL_SRGB8_ALPHA8;
    viewInfo[k][0] = (viewSrgb == storedSrgb ? 0 : viewSrgb ? 1 : 2) |
                     (IsVolume(r) ? 8 | GLint(r->Texture().depth << 8) : r->Texture().arraySize == 6 ? 4 : 0);
    viewInfo[k][1] = GLint(mips);
    viewInfo[k][2] = GLint(mips < have ? mips : have);
    viewInfo[k][3] = GLint(vd.mostDetailedMip);
  }
  GLint samplerInfo[gpu::kSamplerSlots][2];
  for (uint32_t k = 0; k < gpu::kSamplerSlots; ++k) {
    const State* s = BackendAccess::SamplerAt(c, k);
    samplerInfo[k][0] = s ? GLint(s->Sampler().filter) : 0x15;
    samplerInfo[k][1] = s ? s->Sampler().addressU == 1 : 0;
  }
  // The copy of the program with the coding and kind of the views it reads
  // and its samplers' filtering fixed, as this draw has them.
  if (!noPixel) {
    // A view's first mip as a constant lets the card's compiler fold the
    // level of every texel read (most views start at mip 0).
    int32_t fixed[2 * kViewSlots + 2 * gpu::kSamplerSlots];
    uint32_t count = 0;
    for (uint32_t k = 0; k < kViewSlots; ++k)
      if (p->views[k] >= 0) {
        fixed[count++] = viewInfo[k][0];
        fixed[count++] = viewInfo[k][3];
      }
    for (uint32_t k = 0; k < gpu::kSamplerSlots; ++k)
      if (p->samplers[k] >= 0) {
        fixed[count++] = samplerInfo[k][0];
        fixed[count++] = samplerInfo[k][1];
      }
    if (count)
      if (GlProgram* q = ProgramFor(vsNumber, psNumber, bias, fixed, count, p)) p = q;
  }
  const GLuint fbo = FboFor(key);
  if (!fbo) return Decline(__LINE__);

  // Everything is on the card: bind and draw.
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  gl::UseProgram(p->program);
  if (p->vb >= 0) {
    gl::ActiveTexture(GL_TEXTURE0 + GLenum(p->vb));
    gl::BindTexture(GL_TEXTURE_BUFFER, vb ? BufferView(vb, true) : 0);
  }
  if (p->vbBase >= 0) gl::Uniform1i(p->vbBase, GLint(offset));
  if (p->vbStride >= 0) gl::Uniform1i(p->vbStride, GLint(stride));
  if (p->hasVb >= 0) gl::Uniform1i(p->hasVb, vb ? 1 : 0);
  if (p->ib >= 0) {
    gl::ActiveTexture(GL_TEXTURE0 + GLenum(p->ib));
    gl::BindTexture(GL_TEXTURE_BUFFER, instances ? BufferView(instances, true) : 0);
  }
  if (p->ibInfo >= 0) {
    const GLint info[4] = {GLint(BackendAccess::OffsetAt(c, 1)), instances ? GLint(BackendAccess::StrideAt(c, 1)) : 0,
                           GLint(layout ? layout->StepRate(1) : 0), GLint(a.startInstance)};
    gl::Uniform4iv(p->ibInfo, 1, info);
  }
  if (p->ibBytes >= 0) gl::Uniform1i(p->ibBytes, instances ? GLint(instances->Buffer().byteWidth) : 0);
  for (uint32_t st = 0; st < 2; ++st) {
    const uint32_t stage = st == 0 ? gpu::kStageVertex : gpu::kStagePixel;
    const GLint* locs = st == 0 ? p->vCb : p->pCb;
    for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
      if (locs[k] < 0) continue;
      Resource* b = BackendAccess::ConstantsAt(c, stage, k);
      gl::ActiveTexture(GL_TEXTURE0 + GLenum(locs[k]));
      gl::BindTexture(GL_TEXTURE_BUFFER, b ? BufferView(b, false) : 0);
    }
  }
  if (p->vCbBytes >= 0) gl::Uniform1iv(p->vCbBytes, gpu::kConstantSlots, cbBytes[0]);
  if (p->pCbBytes >= 0) gl::Uniform1iv(p->pCbBytes, gpu::kConstantSlots, cbBytes[1]);
  for (uint32_t k = 0; k < kViewSlots; ++k) {
    if (p->views[k] < 0) continue;
    View* v = BackendAccess::ViewAt(c, gpu::kStagePixel, k);
    gl::ActiveTexture(GL_TEXTURE0 + GLenum(p->views[k]));
    gl::BindTexture(GL_TEXTURE_2D, v ? DataOf(v->GetResource())->texture : 0);
  }
  if (p->viewInfo >= 0) gl::Uniform4iv(p->viewInfo, kViewSlots, &viewInfo[0][0]);
  for (uint32_t k = 0; k < gpu::kSamplerSlots; ++k)
    if (p->samplers[k] >= 0) gl::Uniform2iv(p->samplers[k], 1, samplerInfo[k]);
  gl::ActiveTexture(GL_TEXTURE0);

  gl::Viewport(GLint(vp->x), GLint(vp->y), GLsizei(vp->width), GLsizei(vp->height));
  gl::DepthRange(vp->minDepth, vp->maxDepth);
  SetRasterizer(c);
  SetDepthStencil(c, depth != nullptr, hasStencil);
  float units = 0, slope = 0, clampTo = 0;
  if (bias != kBiasNone)
    if (const State* rs = c->BoundRasterizer()) {
      const bool unorm16 = depth && DataOf(depth->GetResource())->format.internal == GL_DEPTH_COMPONENT16;
      units = float(rs->Rasterizer().depthBias) * (unorm16 ? 1.0f / 65536.0f : 1.0f / 8388608.0f);
      slope = rs->Rasterizer().slopeScaledDepthBias;
      clampTo = rs->Rasterizer().depthBiasClamp;
    }
  if (p->depthBias >= 0) gl::Uniform3f(p->depthBias, units, slope, clampTo);
  if (p->zOffset >= 0) gl::Uniform1f(p->zOffset, units / (vp->maxDepth - vp->minDepth));
  // The slope part: the card's offset is the slope factor times the
  // larger of the depth's slopes in x and y, as the rasteriser's.
  if (bias == kBiasFixedStage && slope != 0.0f) {
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::Enable(GL_POLYGON_OFFSET_LINE);
    gl::PolygonOffset(slope, 0.0f);
  } else {
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::Disable(GL_POLYGON_OFFSET_LINE);
  }
  if (noPixel) {
    for (uint32_t k = 0; k < gpu::kRasterTargets; ++k) gl::ColorMaski(k, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  } else {
    SetBlend(c, gpu::kRasterTargets);
  }
  if (srgbTarget) gl::Enable(GL_FRAMEBUFFER_SRGB);
  else gl::Disable(GL_FRAMEBUFFER_SRGB);
  gl::BindVertexArray(g_gl->vao);
  Times_Draw(g_gl->times, noPixel ? kNoPixelProgram : psNumber);
  if (a.indexed) {
    const uint32_t size = BackendAccess::IndexFormat(c) == gpu::kFmtR32Uint ? 4 : 2;
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, DataOf(ib)->buffer);
    const uintptr_t at = uintptr_t(BackendAccess::IndexOffset(c)) + uintptr_t(a.start) * size;
    gl::DrawElementsInstancedBaseVertex(mode, GLsizei(a.count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                        reinterpret_cast<const void*>(at), GLsizei(a.instances), a.baseVertex);
  } else {
    gl::DrawArraysInstanced(mode, GLint(a.start), GLsizei(a.count), GLsizei(a.instances));
  }
  for (uint32_t k = 0; k < targetCount; ++k)
    if (View* t = c->BoundTarget(k)) Drawn(t->GetResource());
  if (depth) Drawn(depth->GetResource());
  ++g_gl->onCard;
  (void)width;
  (void)height;
  return true;
}

// A dispatch on the card: a compute program with text, unordered view 0
// alone, a 2D texture the card stores into, and views the program reads
// as textures or buffers in its first kComputeViews slots (the prelude
// names no others).
bool DispatchOnCard(Context* c, const uint32_t groups[3]) {
  if (!g_gl->compute) return false;
  const uint32_t number = ProgramOf(c, gpu::kStageCompute);
  if (number >= 256 || g_gl->skip[number] || !gpu::Raster_ComputeProgram(number)) return false;
  GlCompute* p = ComputeFor(number);
  if (!p) return false;
  View* target = c->BoundUnorderedView(0);
  for (uint32_t k = 1; k < gpu::kUnorderedSlots; ++k)
    if (c->BoundUnorderedView(k)) return false;
  if (!target) return false;
  Resource* tr = target->GetResource();
  if (tr->IsBuffer() || tr->Dimension() != 2 || !SyncTexture(tr) || !Renderable(DataOf(tr)->format) ||
      DataOf(tr)->format.depth)
    return false;
  GLint textureInfo[kComputeViews][2] = {}, bufferInfo[kComputeViews][2] = {};
  for (uint32_t k = 0; k < kComputeViews; ++k) {
    View* v = BackendAccess::ViewAt(c, gpu::kStageCompute, k);
    if (!v) continue;
    Resource* r = v->GetResource();
    if (r->IsBuffer()) {
      if (!SyncBuffer(r)) return false;
      const uint64_t stride = r->Buffer().structureStride ? r->Buffer().structureStride : 16;
      const uint64_t first = uint64_t(v->Desc().firstElement) * stride;
      if (first > r->Buffer().byteWidth || first % 4 != 0) return false;
      bufferInfo[k][0] = GLint(first);
      bufferInfo[k][1] = GLint(r->Buffer().byteWidth - first);
    } else {
      if (r->Dimension() != 2 || !SyncTexture(r)) return false;
      textureInfo[k][0] = 1;
      textureInfo[k][1] = GLint(v->Desc().mostDetailedMip);
    }
  }
  GLint cbBytes[2][gpu::kConstantSlots] = {};
  for (uint32_t st = 0; st < 2; ++st) {
    const uint32_t stage = st == 0 ? gpu::kStageCompute : gpu::kStagePixel;
    const GLint* locs = st == 0 ? p->cCb : p->pCb;
    for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
      Resource* b = BackendAccess::ConstantsAt(c, stage, k);
      if (!b || locs[k] < 0) continue;
      if (!SyncBuffer(b)) return false;
      cbBytes[st][k] = GLint(b->Buffer().byteWidth);
    }
  }

  // Everything is on the card: bind and dispatch.
  Times_Close(g_gl->times);
  gl::UseProgram(p->program);
  for (uint32_t st = 0; st < 2; ++st) {
    const uint32_t stage = st == 0 ? gpu::kStageCompute : gpu::kStagePixel;
    const GLint* locs = st == 0 ? p->cCb : p->pCb;
    for (uint32_t k = 0; k < gpu::kConstantSlots; ++k) {
      if (locs[k] < 0) continue;
      Resource* b = BackendAccess::ConstantsAt(c, stage, k);
      gl::ActiveTexture(GL_TEXTURE0 + GLenum(locs[k]));
      gl::BindTexture(GL_TEXTURE_BUFFER, b ? BufferView(b, false) : 0);
    }
  }
  if (p->cCbBytes >= 0) gl::Uniform1iv(p->cCbBytes, gpu::kConstantSlots, cbBytes[0]);
  if (p->pCbBytes >= 0) gl::Uniform1iv(p->pCbBytes, gpu::kConstantSlots, cbBytes[1]);
  for (uint32_t k = 0; k < kComputeViews; ++k) {
    View* v = BackendAccess::ViewAt(c, gpu::kStageCompute, k);
    Resource* r = v ? v->GetResource() : nullptr;
    if (p->textures[k] >= 0) {
      gl::ActiveTexture(GL_TEXTURE0 + GLenum(p->textures[k]));
      gl::BindTexture(GL_TEXTURE_2D, r && !r->IsBuffer() ? DataOf(r)->texture : 0);
    }
    if (p->buffers[k] >= 0) {
      gl::ActiveTexture(GL_TEXTURE0 + GLenum(p->buffers[k]));
      gl::BindTexture(GL_TEXTURE_BUFFER, r && r->IsBuffer() ? BufferView(r, true) : 0);
    }
  }
  gl::ActiveTexture(GL_TEXTURE0);
  if (p->textureInfo >= 0) gl::Uniform2iv(p->textureInfo, kComputeViews, &textureInfo[0][0]);
  if (p->bufferInfo >= 0) gl::Uniform2iv(p->bufferInfo, kComputeViews, &bufferInfo[0][0]);
  const GLint mip = GLint(target->Desc().mostDetailedMip);
  uint32_t w = 0, h = 0, d = 1;
  tr->LevelSize(uint32_t(mip), &w, &h, &d);
  if (p->imageSize >= 0) {
    const GLint size[2] = {GLint(w), GLint(h)};
    gl::Uniform2iv(p->imageSize, 1, size);
  }
  gl::BindImageTexture(0, DataOf(tr)->texture, mip, GL_FALSE, 0, GL_WRITE_ONLY, DataOf(tr)->format.internal);
  gl::DispatchCompute(groups[0], groups[1], groups[2]);
  // The stores are seen by the next draws' reads, copies and fetches.
  gl::MemoryBarrier(GL_ALL_BARRIER_BITS);
  gl::BindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32F);
  Drawn(tr);
  return true;
}
bool Dispatch(Context* c, const uint32_t groups[3]) {
  if (!Ready()) return false;
  if (DispatchOnCard(c, groups)) {
    ++g_gl->dispatchesOnCard;
    return true;
  }
  ++g_gl->dispatchesInSoftware;
  return false;
}

const gpu::DeviceBackend kBackend{&ClearTarget, &ClearDepth, &Draw, &Fetch, &Forget, &Dispatch};

void GlWhy(char* why, uint32_t size, const char* text, const char* detail) {
  if (why && size) std::snprintf(why, size, "%s%s%s", text, detail && *detail ? ": " : "", detail ? detail : "");
}
}  // namespace

bool PlatGl_Start(char* why, uint32_t whySize) {
  if (g_gl) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    GlWhy(why, whySize, "no display", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  GlDevice* d = new GlDevice();
  d->window = SDL_CreateWindow("Quillfen GL", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!d->window) {
    GlWhy(why, whySize, "no GL window", SDL_GetError());
    delete d;
    return false;
  }
  // A 4.x core profile where the driver has one (4.5 down to 4.0), else
  // 3.3 core, whose functions the device needs; the blend rows of each
  // target apart come with 4.0.
  static const int kVersions[][2] = {{4, 5}, {4, 3}, {4, 1}, {4, 0}, {3, 3}};
  for (const auto& v : kVersions) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, v[0]);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, v[1]);
    d->context = SDL_GL_CreateContext(d->window);
    if (d->context) break;
  }
  if (!d->context) {
    GlWhy(why, whySize, "no GL 3.3 core context", SDL_GetError());
    SDL_DestroyWindow(d->window);
    delete d;
    return false;
  }
  SDL_GL_MakeCurrent(d->window, d->context);
  if (!gl::Load(why, whySize)) {
    SDL_GL_DeleteContext(d->context);
    SDL_DestroyWindow(d->window);
    delete d;
    return false;
  }
  const char* version = reinterpret_cast<const char*>(gl::GetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
  std::snprintf(d->version, sizeof d->version, "%s", version ? version : "");
  std::snprintf(d->renderer, sizeof d->renderer, "%s", renderer ? renderer : "");
  d->thread = std::this_thread::get_id();
  gl::GenVertexArrays(1, &d->vao);
  gl::GenFramebuffers(1, &d->readFbo);
  if (const char* list = SDL_getenv("QUILLFEN_GL_SKIP"))
    for (const char* at = list; *at;) {
      char* end = nullptr;
      const long n = std::strtol(at, &end, 0);
      if (end == at) break;
      if (n >= 0 && n < 256) d->skip[n] = true;
      at = *end ? end + 1 : end;
    }
  d->vsPrelude = VertexPrelude();
  d->psPrelude = PixelPrelude();
  GLint major = 0, minor = 0;
  gl::GetIntegerv(GL_MAJOR_VERSION, &major);
  gl::GetIntegerv(GL_MINOR_VERSION, &minor);
  d->compute = (major > 4 || (major == 4 && minor >= 3)) && gl::DispatchCompute && gl::MemoryBarrier &&
               gl::BindImageTexture;
  if (d->compute) d->csPrelude = ComputePrelude();
  g_gl = d;
  gpu::SetDeviceBackend(&kBackend);
  return true;
}

void PlatGl_Stop() {
  if (!g_gl) return;
  gpu::SetDeviceBackend(nullptr);
  GlDevice* d = g_gl;
  MakeCurrent();
  std::string left;
  for (uint32_t k = 0; k < 65536; ++k)
    if (d->declined[k]) {
      char item[48];
      std::snprintf(item, sizeof item, " %u/%u x%u (%s)", k >> 8, k & 0xFF, d->declined[k],
                    d->declinedWhy[k] ? d->declinedWhy[k] : "");
      left += item;
    }
  if (!left.empty()) std::fprintf(stderr, "quillfen: GL: left to the software rasteriser (vertex/pixel program):%s\n", left.c_str());
  if (d->dispatchesOnCard || d->dispatchesInSoftware)
    std::fprintf(stderr, "quillfen: GL: %llu dispatches on the card, %llu by the software rasteriser%s\n",
                 static_cast<unsigned long long>(d->dispatchesOnCard),
                 static_cast<unsigned long long>(d->dispatchesInSoftware),
                 d->compute ? "" : " (no compute programs before GL 4.3)");
  Times_Release(d->times);
  for (GlProgram& p : d->programs)
    if (p.program) gl::DeleteProgram(p.program);
  for (GlCompute& p : d->computes)
    if (p.program) gl::DeleteProgram(p.program);
  for (Fbo& f : d->fbos) gl::DeleteFramebuffers(1, &f.fbo);
  gl::DeleteFramebuffers(1, &d->readFbo);
  gl::DeleteVertexArrays(1, &d->vao);
  // Resources still alive keep their memory, with the card's newer pixels
  // fetched into it.
  while (!d->resources.empty()) {
    Resource* r = d->resources.back()->owner;
    if (r->BackendNewer()) Fetch(r);
    r->SetBackendNewer(false);
    Forget(r);
  }
  DeleteLate();
  g_gl = nullptr;
  SDL_GL_DeleteContext(d->context);
  SDL_DestroyWindow(d->window);
  delete d;
}

bool PlatGl_On() { return g_gl != nullptr; }
const char* PlatGl_Version() { return g_gl ? g_gl->version : ""; }
const char* PlatGl_Renderer() { return g_gl ? g_gl->renderer : ""; }
void PlatGl_DrawCounts(uint64_t* onCard, uint64_t* inSoftware) {
  *onCard = g_gl ? g_gl->onCard : 0;
  *inSoftware = g_gl ? g_gl->inSoftware : 0;
}
void PlatGl_ReadBacks(uint64_t* reads, uint64_t* bytes) {
  *reads = g_gl ? g_gl->readBacks : 0;
  *bytes = g_gl ? g_gl->readBackBytes : 0;
}
uint32_t PlatGl_CardTimes(PlatGlCardTime* out, uint32_t max) {
  if (!g_gl || !OnGlThread() || !out) return 0;
  MakeCurrent();
  GlCardTimes& t = g_gl->times;
  Times_Close(t);
  Times_Collect(t, true);
  uint32_t n = 0;
  for (uint32_t k = 0; k < kTimedPrograms; ++k) {
    if (!t.draws[k]) continue;
    const PlatGlCardTime item{k, t.draws[k], double(t.ns[k]) / 1.0e6};
    // Busiest first: insert in order, the least busy falling off the end.
    uint32_t at = n < max ? n : max;
    while (at > 0 && out[at - 1].ms < item.ms) {
      if (at < max) out[at] = out[at - 1];
      --at;
    }
    if (at < max) out[at] = item;
    if (n < max) ++n;
  }
  return n;
}

#else  // no window library

bool PlatGl_Start(char* why, uint32_t whySize) {
  if (why && whySize) std::snprintf(why, whySize, "this program was built without the GL device");
  return false;
}
void PlatGl_Stop() {}
bool PlatGl_On() { return false; }
const char* PlatGl_Version() { return ""; }
const char* PlatGl_Renderer() { return ""; }
void PlatGl_DrawCounts(uint64_t* onCard, uint64_t* inSoftware) { *onCard = *inSoftware = 0; }
uint32_t PlatGl_CardTimes(PlatGlCardTime*, uint32_t) { return 0; }
void PlatGl_ReadBacks(uint64_t* reads, uint64_t* bytes) { *reads = *bytes = 0; }

#endif
