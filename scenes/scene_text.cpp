#include "scenes/scene_text.h"

TextSprite sceneText{};

void resetSceneText() {
    sceneText = TextSprite{};
}
