/*
 * Plays the linked source, or does nothing if there is none.
 */
#include "services/ButtonSound.h"

void ButtonSound::Play() {
  if (AudioSource* s = Source.Get()) s->Play();
}
