#include "battle/Level.h"

int Level::Score = 0;
float Level::BikesInPlay = 0.0f;
float Level::HealthMax = 0.0f;
float Level::HealthCurrent = 0.0f;
bool Level::Dead = false;
bool Level::BossDead = false;
bool Level::Interlude = true;
bool Level::InterludeNextWave = false;
bool Level::InterludeBossIncoming = false;
bool Level::InterludeMovePlayer = false;
bool Level::InterludePlayerMoved = false;
int Level::WaveNumber = 0;
int Level::GameMode = 0;
bool Level::StartGame = true;

void Level::Describe(ScriptClassBuilder<Level>&) {}
