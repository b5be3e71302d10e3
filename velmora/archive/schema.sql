-- The record archive: every test ever added, keyed by its 40 raw bytes, and every backup file it
-- came from. Plain SQL that SQLite and PostgreSQL both take; the program fills in the ids itself
-- while it holds the archive's write lock, so no engine's own auto-numbering is needed.
-- Statements are separated by a semicolon at the end of a line.

CREATE TABLE archive_info (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE backups (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    size BIGINT NOT NULL,
    sha256 TEXT NOT NULL UNIQUE,
    added_at TEXT NOT NULL,
    added_by TEXT NOT NULL,
    new_records INTEGER NOT NULL,
    known_records INTEGER NOT NULL
);

-- The lab's test objects (a cable phase, a transformer, ...) and what each requires of its tests,
-- in the record's units; a requirement part left out is NULL.
CREATE TABLE test_objects (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    kind TEXT NOT NULL,
    location TEXT NOT NULL,
    group_name TEXT NOT NULL,
    note TEXT NOT NULL,
    min_voltage BIGINT,
    min_hold_seconds BIGINT,
    min_frequency BIGINT,
    max_frequency BIGINT
);

-- The test numbers each object claims; a second part of -1 claims every second part of the
-- first. No two claims overlap: the program checks that under the write lock.
CREATE TABLE number_claims (
    number_part1 INTEGER NOT NULL,
    number_part2 INTEGER NOT NULL,
    object_id INTEGER NOT NULL REFERENCES test_objects (id),
    PRIMARY KEY (number_part1, number_part2)
);

CREATE INDEX number_claims_by_object ON number_claims (object_id);

-- The typed columns are the decoded values, for searching and sorting; what is shown is always
-- decoded anew from raw. test_time is YYYYMMDDhhmmss as a number: the test set checks no calendar
-- (a month 13 is recorded as it is), so no date type of either engine could hold every record.
-- Values are kept in the units of the record: hundredths of a hertz and of a kilovolt, tenths of
-- an ampere, a henry and a microfarad; outcome is NULL for a code the decoder shows as empty.
CREATE TABLE records (
    id INTEGER PRIMARY KEY,
    raw BYTEA NOT NULL UNIQUE,
    first_backup_id INTEGER NOT NULL REFERENCES backups (id),
    test_time BIGINT NOT NULL,
    number_part1 INTEGER NOT NULL,
    number_part2 INTEGER NOT NULL,
    mode INTEGER NOT NULL,
    outcome INTEGER,
    frequency INTEGER NOT NULL,
    lv_output INTEGER NOT NULL,
    test_voltage INTEGER NOT NULL,
    lv_current INTEGER NOT NULL,
    inductance INTEGER NOT NULL,
    capacitance INTEGER NOT NULL,
    hold_seconds INTEGER NOT NULL,
    -- The test object the test is of: NULL for none. object_by_hand 1 when the operator chose it
    -- (none included), which no claim changes; 0 when the claims decide.
    object_id INTEGER REFERENCES test_objects (id),
    object_by_hand INTEGER NOT NULL DEFAULT 0
);

-- The indexes of the window's filters and orders, and no other: each slows every add. Every id
-- is last, so that one index serves a filter, its order and the place where a page begins; mode
-- and outcome are ordered by time within, so that their filters are served in the time order
-- too. The outcome is indexed as it is ordered, the empty outcome as -1.
CREATE INDEX records_by_time ON records (test_time, id);
CREATE INDEX records_by_number ON records (number_part1, number_part2, id);
CREATE INDEX records_by_second_number ON records (number_part2, id);
CREATE INDEX records_by_mode ON records (mode, test_time, id);
CREATE INDEX records_by_outcome ON records ((COALESCE(outcome, -1)), test_time, id);
-- The object's tests in time order; the values a verdict is made of carried in the index, so that
-- a verdict is counted from the index alone, without reading a million rows.
CREATE INDEX records_by_object ON records (object_id, test_time, id, outcome, test_voltage, hold_seconds, frequency);

-- Which records a backup held, at which position of its record list (from 1).
CREATE TABLE backup_records (
    backup_id INTEGER NOT NULL REFERENCES backups (id),
    position INTEGER NOT NULL,
    record_id INTEGER NOT NULL REFERENCES records (id),
    PRIMARY KEY (backup_id, position)
);

CREATE INDEX backup_records_by_record ON backup_records (record_id);
