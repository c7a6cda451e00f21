// The installed consumer services of the resource chunks and their absent
// defaults.
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/services/texture_service.h"

namespace {
// Static objects, so the pointers below can fall back to them throughout the run. The render
// default, for example, reports a 1280 x 720 target, and the texture default answers slot -1.
TextureStreamingService g_absentTextures;
RenderService g_absentRender;
DialogueService g_absentDialogue;
MusicService g_absentMusic;
VolumeService g_absentVolumes;

// Plain pointers without a lock, so an install must not overlap use from another thread.
TextureStreamingService* g_textures = &g_absentTextures;
RenderService* g_render = &g_absentRender;
DialogueService* g_dialogue = &g_absentDialogue;
MusicService* g_music = &g_absentMusic;
VolumeService* g_volumes = &g_absentVolumes;
}  // namespace

// Null selects the absent default, so the Get function does not return null. The service stays the
// caller's and must live until another install replaces it.
void TextureStreamingService_Install(TextureStreamingService* s) { g_textures = s ? s : &g_absentTextures; }
TextureStreamingService* TextureStreamingService_Get() { return g_textures; }
void RenderService_Install(RenderService* s) { g_render = s ? s : &g_absentRender; }
RenderService* RenderService_Get() { return g_render; }
void DialogueService_Install(DialogueService* s) { g_dialogue = s ? s : &g_absentDialogue; }
DialogueService* DialogueService_Get() { return g_dialogue; }
void MusicService_Install(MusicService* s) { g_music = s ? s : &g_absentMusic; }
MusicService* MusicService_Get() { return g_music; }
void VolumeService_Install(VolumeService* s) { g_volumes = s ? s : &g_absentVolumes; }
VolumeService* VolumeService_Get() { return g_volumes; }
