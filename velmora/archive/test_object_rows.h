#pragma once

#include <QSqlQuery>

#include <map>
#include <optional>

#include "archive/archive_connection.h"
#include "archive/test_object.h"

namespace velmora {

// A claim's second part as number_claims keeps it: -1 for every second part.
inline constexpr int everySecondPart = -1;

NumberClaim storedClaim(int part1, int part2);

// The value of an integer column, none for NULL.
std::optional<qint64> optionalInteger(const QSqlQuery& query, int column);

// The test objects that `where` selects (a condition on test_objects o), with their claims, by
// id.
std::map<qint64, TestObject> readTestObjects(const ArchiveConnection& connection,
                                             const QString& where, const QVariantList& values = {});

}  // namespace velmora
