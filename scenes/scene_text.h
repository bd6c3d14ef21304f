// SPDX-License-Identifier: GPL-2.0-or-later
// The show's one animated line of text, shared by the opening's title and
// the greetings lines.
#pragma once

#include "text/text_sprite.h"

extern TextSprite sceneText;

// Empty, as at program start.
void resetSceneText();
