/*
 * Keeps one unowned listener service pointer and resolves null to a do-nothing default on each
 * Get, so callers always receive an object.
 */
#include "resources/services/audio_listener_service.h"

namespace {
struct ListenerServices {
  AudioListenerService absent;
  AudioListenerService* installed = nullptr;
};
ListenerServices g_listener;
}  // namespace

void AudioListenerService_Install(AudioListenerService* service) { g_listener.installed = service; }
AudioListenerService* AudioListenerService_Get() {
  return g_listener.installed ? g_listener.installed : &g_listener.absent;
}
