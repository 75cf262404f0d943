#include "menu/Menu.h"

#include "services/GPServices.h"

void Menu::AchievementsButton() {
  if (GPServices* services = GPServices::Instance.Get()) services->ShowGPAchievmentUI();
}

void Menu::LeaderboardButton() {
  if (GPServices* services = GPServices::Instance.Get()) services->ShowGPLeaderboardUI();
}
