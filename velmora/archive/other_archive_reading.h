#pragma once

#include <QString>

#include <chrono>
#include <functional>

struct sqlite3;

namespace velmora {

class ArchiveConnection;

// Bounds each statement on another SQLite archive, which a merge reads: SQLite's progress
// handler interrupts one that runs past the statement limit (a recursive view can return rows
// for ever) or that the operator cancels. The statement then ends as if it had no more rows.
class SqliteReadingBound {
  public:
    explicit SqliteReadingBound(sqlite3* db);
    ~SqliteReadingBound();
    SqliteReadingBound(const SqliteReadingBound&) = delete;
    SqliteReadingBound& operator=(const SqliteReadingBound&) = delete;

    // Before each statement: its time runs from here until the next one begins.
    void startStatement();
    void askWhileReading(std::function<bool()> goOn) { goOn_ = std::move(goOn); }
    // Throws ArchiveAddCancelled, or OperatorFailure naming the archive, once a statement was
    // interrupted.
    void requireWhole(const QString& archiveName) const;

  private:
    static int progress(void* bound);

    sqlite3* db_;
    std::function<bool()> goOn_;
    std::chrono::steady_clock::time_point deadline_;
    bool expired_ = false;
    bool cancelled_ = false;
};

// Refuses another archive whose archive tables are anything but plain tables of its own (a view,
// a virtual table, a foreign or partitioned one, one whose rows a policy filters), as reading
// such a thing runs what the other archive's maker wrote. Read before anything else of it.
void requireOwnTables(const ArchiveConnection& other);

}  // namespace velmora
