/*
 * Keeps a typed key-value map in memory and mirrors it to a SQLite file. Open loads the rows into
 * entries_, and the getters answer from there without touching the database. Sets go through Put,
 * which updates the entry and queues its node in dirty_, and Flush hands the queue to
 * ProfileDatabase::Write as one batch. FlushDue and FlushNow decide when that happens, sharing
 * urgent_, pendingSince_, lastTry_ and lastFlushError_ with Put and Flush. Without a database the
 * queue stays empty, so those calls return at once.
 */
#include "ProfileStore.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "DamagedFile.h"
#include "ProfileDatabase.h"

namespace fs = std::filesystem;

namespace {

// ValueType doubles as the index of Value's alternative.
template <ProfileStore::ValueType type, typename T>
constexpr bool kHolds =
    std::is_same_v<std::variant_alternative_t<static_cast<size_t>(type), ProfileStore::Value>, T>;
// Put casts the variant's index straight to ValueType for the observer, so reordering either list
// alone would report wrong types; this stops the build instead.
static_assert(kHolds<ProfileStore::ValueType::Int, int32_t> &&
              kHolds<ProfileStore::ValueType::Float, float> &&
              kHolds<ProfileStore::ValueType::String, std::string>);

// The bits, so that a NaN equals itself and -0 differs from 0.
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(int32_t a, int32_t b) { return a == b; }
bool Same(const std::string& a, const std::string& b) { return a == b; }

}  // namespace

// Defined here, like the destructor, because unique_ptr needs the complete ProfileDatabase, which
// the header only forward-declares.
ProfileStore::ProfileStore() = default;

ProfileStore::~ProfileStore() {
  // A destructor must not throw; Flush reports its own failures.
  try {
    Flush();
  } catch (...) {
  }
}

std::unique_ptr<ProfileStore> ProfileStore::InMemory() {
  return std::unique_ptr<ProfileStore>(new ProfileStore);
}

std::unique_ptr<ProfileStore> ProfileStore::Open(const fs::path& file, const Reporter& report) {
  std::unique_ptr<ProfileStore> store(new ProfileStore);
  store->file_ = file;
  store->report_ = report;
  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      throw std::runtime_error("Cannot create the folder of profile database " + file.string() +
                               ": " + ec.message());
    }
  }
  std::vector<ProfileDatabase::Row> rows;
  std::vector<std::string> notes;
  std::vector<ProfileDatabase::Row> carried;  // from a file moved aside, for the new one
  try {
    store->db_ = ProfileDatabase::Open(file, rows, notes);
  } catch (const ProfileDatabase::DamagedError& damaged) {
    const fs::path moved = DamagedFile::MoveAside(file, "profile database");
    // The handler takes the base type, so both kinds of damage arrive here; only the foreign
    // schema brings rows along. They are copied out because the exception dies with the handler,
    // before they are used.
    const auto* foreign = dynamic_cast<const ProfileDatabase::ForeignSchemaError*>(&damaged);
    if (foreign) {
      carried = foreign->Rows;
      for (const std::string& note : foreign->Notes) store->Report(DamagedFile::OneLine(note));
      store->Report(DamagedFile::OneLine(
          "Profile database " + file.string() + " has a table the game cannot write as it is (" +
          damaged.what() + "); moved it to " + moved.string() +
          " and started a new profile with its " + std::to_string(carried.size()) + " values"));
    } else {
      store->Report(DamagedFile::OneLine(
          "Profile database " + file.string() + " is not a usable profile (" + damaged.what() +
          "); moved it to " + moved.string() + " and started an empty profile"));
    }
    // The failed Open may already have appended rows and notes of the file that was moved aside.
    rows.clear();
    notes.clear();
    try {
      store->db_ = ProfileDatabase::Open(file, rows, notes);
    } catch (const ProfileDatabase::DamagedError& again) {
      throw std::runtime_error("Cannot create profile database " + file.string() + ": " +
                               again.what());
    }
  }
  for (const std::string& note : notes) store->Report(DamagedFile::OneLine(note));
  store->entries_.reserve(rows.size());
  // Loaded rows bypass Put: they are on disk already, so they must not become dirty or count as
  // revisions. If a key came twice, emplace would keep the first.
  for (auto& [key, value] : rows) store->entries_.emplace(std::move(key), Entry{std::move(value)});
  if (!carried.empty()) {
    // Carried rows do go through Put, since the new file lacks them and the Flush below writes
    // just what is dirty. If that fails they stay queued.
    for (const auto& [key, value] : carried)
      std::visit([&, &key = key](const auto& v) { store->Put(key, v); }, value);
    store->Flush();
  }
  return store;
}

bool ProfileStore::HasKey(const std::string& key) const { return entries_.contains(key); }

// Null for a missing key and for a key of another type alike; nothing is converted, so GetInt on a
// key holding the float 3.0 gives the default.
template <typename T>
const T* ProfileStore::Find(const std::string& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : std::get_if<T>(&it->second.Data);
}

int32_t ProfileStore::GetInt(const std::string& key, int32_t defaultValue) const {
  const auto* value = Find<int32_t>(key);
  return value ? *value : defaultValue;
}

float ProfileStore::GetFloat(const std::string& key, float defaultValue) const {
  const auto* value = Find<float>(key);
  return value ? *value : defaultValue;
}

std::string ProfileStore::GetString(const std::string& key, const std::string& defaultValue) const {
  const auto* value = Find<std::string>(key);
  return value ? *value : defaultValue;
}

template <typename T>
void ProfileStore::Put(const std::string& key, const T& value) {
  auto [it, inserted] = entries_.try_emplace(key);
  Entry& entry = it->second;
  const T* current = std::get_if<T>(&entry.Data);
  // A new entry starts as int32 0, so without the inserted test a first SetInt(key, 0) would look
  // unchanged and never be saved.
  if (inserted || current == nullptr || !Same(*current, value)) {
    entry.Data.template emplace<T>(value);
    ++revision_;
    // The flag keeps a node in dirty_ once: three sets between flushes make one row, holding the
    // last value.
    if (db_ && !entry.Dirty) {
      entry.Dirty = true;
      dirty_.push_back(&*it);
    }
    if (db_ && !urgent_ && !deferred_.contains(it->first)) urgent_ = true;
  }
  if (observer_) observer_(it->first, static_cast<ValueType>(entry.Data.index()), entry.Data);
}

void ProfileStore::SetInt(const std::string& key, int32_t value) { Put(key, value); }
void ProfileStore::SetFloat(const std::string& key, float value) { Put(key, value); }
void ProfileStore::SetString(const std::string& key, const std::string& value) { Put(key, value); }

void ProfileStore::Flush() {
  if (!db_ || dirty_.empty()) return;
  std::vector<ProfileDatabase::RowRef> rows;
  rows.reserve(dirty_.size());
  for (const Node* node : dirty_) rows.push_back({&node->first, &node->second.Data});
  if (const auto error = db_->Write(rows)) {
    // A repeated message is reported once. The early return leaves dirty_, urgent_ and
    // pendingSince_ alone, so the batch remains due.
    if (*error != lastFlushError_) {
      lastFlushError_ = *error;
      Report(DamagedFile::OneLine("Could not save the profile to " + file_.string() + ": " +
                                  *error + "; will retry"));
    }
    return;
  }
  for (Node* node : dirty_) node->second.Dirty = false;
  dirty_.clear();
  lastFlushError_.clear();
  urgent_ = false;
  pendingSince_ = -1.0;
}

// Affects later changes only; an urgent_ already raised by this key stays until a flush succeeds.
void ProfileStore::DeferKey(const std::string& key) { deferred_.insert(key); }

void ProfileStore::FlushDue(double now) {
  if (dirty_.empty()) return;
  // The wait runs from the first call that sees a change: seen at 100.0, it is written at 110.0
  // together with one made at 105.0.
  if (pendingSince_ < 0.0) pendingSince_ = now;
  if (!urgent_ && now - pendingSince_ < kCommitInterval) return;
  FlushNow(now);
}

void ProfileStore::FlushNow(double now) {
  if (dirty_.empty()) return;
  // After a failed try at 50.0, calls before 51.0 return here; a direct Flush is not held back.
  if (!lastFlushError_.empty() && now - lastTry_ < kRetryInterval) return;
  lastTry_ = now;
  Flush();
}

std::vector<std::string> ProfileStore::UnsavedKeys() const {
  std::vector<std::string> keys;
  for (const Node* node : dirty_) keys.push_back(node->first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

int64_t ProfileStore::TransactionCount() const { return db_ ? db_->TransactionCount() : 0; }

void ProfileStore::SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

std::vector<std::string> ProfileStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& [key, entry] : entries_) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::optional<ProfileStore::Value> ProfileStore::Get(const std::string& key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second.Data;
}

void ProfileStore::Report(const std::string& message) const {
  if (report_) report_(message);
}
