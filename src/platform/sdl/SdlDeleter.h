/*
 * Pairs each SDL handle type with an owning unique_ptr alias whose one stateless deleter picks the
 * release call by overload, so a handle is freed when it is reset or goes out of scope, which must
 * happen before the library it belongs to is shut down.
 */
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <memory>

/// Frees an SDL handle with the call that matches its type; the handles' unique_ptr deleter.
struct SdlDeleter {
  void operator()(SDL_Window* window) const;
  void operator()(SDL_Renderer* renderer) const;
  void operator()(SDL_Texture* texture) const;
  void operator()(SDL_Surface* surface) const;
  void operator()(TTF_Font* font) const;
  void operator()(Mix_Chunk* chunk) const;
  void operator()(SDL_GameController* controller) const;
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlDeleter>;
using FontHandle = std::unique_ptr<TTF_Font, SdlDeleter>;
using ChunkHandle = std::unique_ptr<Mix_Chunk, SdlDeleter>;
using ControllerHandle = std::unique_ptr<SDL_GameController, SdlDeleter>;
