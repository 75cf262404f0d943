/*
 * Writes a title, rows and footer into the screen's labels, and on Close has the games service
 * drop the screen it tracks before destroying this object if it still exists.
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
      .Operation("Close", &GamesScreen::Close);
}

void GamesScreen::Fill(const std::string& title, const std::vector<std::string>& rows,
                       const std::string& footer) {
  // Each reference is tested, so a template may leave a label unset.
  if (Text* t = Title.Get()) t->Value = title;
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Text* t = Rows[i].Get()) t->Value = i < rows.size() ? rows[i] : std::string();
  if (Text* t = Footer.Get()) t->Value = footer;
}

void GamesScreen::Close() {
  GetWorld().GetContext().GetGames().CloseScreen();
  // A copy the service does not track goes all the same.
  if (Self()) Destroy(Object());
}
