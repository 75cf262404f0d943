/*
 * Maps each SDL, SDL_ttf and SDL_mixer handle type, by overload, to the library call that frees
 * it; unique_ptr runs its deleter only on non-null pointers, so no body checks for null.
 */
#include "SdlDeleter.h"

void SdlDeleter::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
void SdlDeleter::operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
void SdlDeleter::operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
void SdlDeleter::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
void SdlDeleter::operator()(TTF_Font* font) const { TTF_CloseFont(font); }
void SdlDeleter::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
void SdlDeleter::operator()(SDL_GameController* controller) const {
  SDL_GameControllerClose(controller);
}
