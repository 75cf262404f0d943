/*
 * Shows what the games service hands it and passes the player's clicks back: Fill and SetFooter
 * write to the referenced texts and buttons, while Watch and Close call the service, which keeps
 * the state of the open screen.
 */
#include "GamesScreen.h"

#include "EngineContext.h"
#include "GamesService.h"
#include "SceneObject.h"
#include "World.h"

void GamesScreen::Describe(ScriptClassBuilder<GamesScreen>& c) {
  c.Field("Title", &GamesScreen::Title)
      .Field("Rows", &GamesScreen::Rows)
      .Field("Footer", &GamesScreen::Footer)
      .Field("WatchButtons", &GamesScreen::WatchButtons)
      .Operation("Close", &GamesScreen::Close)
      .Operation("Watch", &GamesScreen::Watch);
}

void GamesScreen::Fill(const std::string& title, const std::vector<std::string>& rows,
                       const std::string& footer, const std::vector<bool>& watchable) {
  if (Text* t = Title.Get()) t->Value = title;
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Text* t = Rows[i].Get()) t->Value = i < rows.size() ? rows[i] : std::string();
  SetFooter(footer);
  // A row past the end of `watchable` counts as not watchable, so the default empty list hides all
  // the buttons.
  for (size_t i = 0; i < WatchButtons.size(); ++i)
    if (SceneObject* b = WatchButtons[i].Get()) b->SetActive(i < watchable.size() && watchable[i]);
}

void GamesScreen::SetFooter(const std::string& footer) {
  if (Text* t = Footer.Get()) t->Value = footer;
}

void GamesScreen::Watch(int row) { GetWorld().GetContext().GetGames().WatchRow(row); }

void GamesScreen::Close() {
  // This destroys the screen if the service tracks it, so Self() must be asked afterwards.
  GetWorld().GetContext().GetGames().CloseScreen();
  // A copy the service does not track goes all the same.
  if (Self()) Destroy(Object());
}
