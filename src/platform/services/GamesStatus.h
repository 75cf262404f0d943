#pragma once

/// The outcome of a games-service request, as its answer carries it.
enum class GamesStatus {
  Success,
  NotActive,
  NotSignedIn,
  /// The player said no to the sign-in.
  Canceled,
  NetworkError,
  /// No achievement or leaderboard has that identifier.
  NotFound,
  /// A saved-game name that is not allowed, a handle that is not open, data too large.
  BadRequest,
  /// The configuration did not enable saved games.
  SavedGamesDisabled,
  /// The store failed (the log says why).
  Failed,
};
