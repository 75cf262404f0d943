#include "battle/PlayerCar.h"

ObjectRef PlayerCar::PlayerCarTransform;
ObjectRef PlayerCar::ClosestEnemy;

void PlayerCar::Describe(ScriptClassBuilder<PlayerCar>&) {}
