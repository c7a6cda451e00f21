/*
 * Holds the current movie service pointer, which falls back to a static default and so is never
 * null.
 */
#include "resources/services/movie_service.h"

#include <new>

namespace {
MovieService g_absentMovies;
MovieService* g_movies = &g_absentMovies;
}  // namespace

// Running out of memory gives null, not an exception.
FmvPlayer* MovieService::CreatePlayer() { return new (std::nothrow) FmvPlayer(); }

void MovieService_Install(MovieService* s) { g_movies = s ? s : &g_absentMovies; }
MovieService* MovieService_Get() { return g_movies; }
