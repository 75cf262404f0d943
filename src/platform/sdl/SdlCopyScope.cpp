/*
 * Points the renderer at a texture for as long as one object lives. The constructor saves the old
 * state before changing it, and the destructor writes it back. Nested scopes must end in reverse
 * order, since each restores the target it found.
 */
#include "SdlCopyScope.h"

SdlCopyScope::SdlCopyScope(SDL_Renderer* renderer, SDL_Texture* target, SDL_Texture* source,
                           SDL_Color mod)
    : renderer_(renderer), source_(source) {
  previous_ = SDL_GetRenderTarget(renderer_);
  // Nothing has been changed when this fails, so drawing_ stays false and the destructor has
  // nothing to undo.
  if (SDL_SetRenderTarget(renderer_, target) != 0) return;
  drawing_ = true;
  SDL_GetRenderDrawBlendMode(renderer_, &drawBlend_);
  SDL_GetTextureBlendMode(source_, &sourceBlend_);
  SDL_GetTextureColorMod(source_, &r_, &g_, &b_);
  SDL_GetTextureAlphaMod(source_, &a_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  // Unblended onto the clear copy: blending would darken the edges.
  SDL_SetTextureBlendMode(source_, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(source_, mod.r, mod.g, mod.b);
  SDL_SetTextureAlphaMod(source_, mod.a);
}

// The source and the previous target must still exist here.
SdlCopyScope::~SdlCopyScope() {
  if (!drawing_) return;
  SDL_SetRenderTarget(renderer_, previous_);
  SDL_SetTextureBlendMode(source_, sourceBlend_);
  SDL_SetTextureColorMod(source_, r_, g_, b_);
  SDL_SetTextureAlphaMod(source_, a_);
  SDL_SetRenderDrawBlendMode(renderer_, drawBlend_);
}

// The format has an alpha channel, so what the copy leaves uncovered stays transparent.
TextureHandle SdlCopyScope::MakeTarget(SDL_Renderer* renderer, int width, int height) {
  return TextureHandle(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, width, height));
}
