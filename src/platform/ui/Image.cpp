/*
 * Keeps the filled share of an image within 0 to 1.
 */
#include "Image.h"

#include <algorithm>

void Image::SetFillAmount(float amount) { FillAmount = std::clamp(amount, 0.0f, 1.0f); }
