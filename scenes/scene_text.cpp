// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/scene_text.h"

// Holds the shared text sprite and empties it by assigning a value-initialised one.
TextSprite sceneText{};

void resetSceneText() {
    sceneText = TextSprite{};
}
