#pragma once

// rcparchive's test objects: `object add|set|remove|list` and `assign`, with list's filter
// options (which assign takes too) and the requirement's texts as an operator types them.

#include <QString>

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "archive/record_filter.h"
#include "archive/requirement_texts.h"
#include "archive/test_object.h"

namespace velmora {

class Archive;

// "20-300", "20.5-300.25", "20-" (a minimum only) or "-300" (a maximum only), in hundredths of a
// hertz; nothing for any other text or a minimum above the maximum.
struct FrequencyRange {
    std::optional<qint64> min;
    std::optional<qint64> max;
    bool operator==(const FrequencyRange&) const = default;
};
std::optional<FrequencyRange> parseFrequencyRange(const QString& text);

// A CSV field of a text a person typed (an object's name, location, group, note): made inert
// for a spreadsheet, then quoted as RFC 4180 asks.
std::string typedTextCsvField(const std::string& text);

// What the options of an object command or of assign ask for.
struct ObjectArguments {
    std::string command;     // "object" or "assign"
    std::string subcommand;  // object's add, set, remove or list
    QString name;            // the object; empty for object list and assign --none
    // object add and set: the parts given.
    std::optional<QString> kind, location, group, note, newName;
    std::optional<qint64> voltage, holdSeconds;
    std::optional<FrequencyRange> frequency;
    bool noVoltage = false, noTime = false, noFrequency = false;
    std::vector<NumberClaim> numbers, noNumbers;
    bool csv = false;  // object list
    // assign: the tests, and whether to no object.
    RecordFilter filter;
    bool filtered = false;  // some filter option, or --all, was given
    bool none = false;
};

// Whether `command` is one of the object file's commands ("object", "assign").
bool isObjectCommand(const std::string& command);

// Whether args[i] is one of list's filter options: takes it with its value into `filter`
// (i then at the value), or tells why the value cannot be used in `error`.
enum class FilterOption { notOne, taken, wrong };
FilterOption takeFilterOption(std::span<const std::string> args, std::size_t& i,
                              RecordFilter& filter, std::string& error);

// The arguments after "object" or "assign"; nothing, with the reason in `error`, when they cannot
// be used.
std::optional<ObjectArguments> parseObjectArguments(const std::string& command,
                                                    std::span<const std::string> args,
                                                    std::string& error);

// Whether the command changes the archive (all but object list).
bool changesArchive(const ObjectArguments& arguments);
// Whether the command may make the archive (object add: a lab registers its objects first).
bool makesArchive(const ObjectArguments& arguments);

// Throws OperatorFailure when the filter asks for an object of a name that the archive does not
// hold: a mistyped name lists or assigns nothing rather than silently nothing.
void requireObjectOfFilter(Archive& archive, const RecordFilter& filter);

// Runs the command on the archive; gives the exit status. Throws OperatorFailure, the archive
// unchanged, when the archive refuses it (a name taken, a claim that overlaps another object's).
int runObjectCommand(Archive& archive, const ObjectArguments& arguments, std::ostream& out,
                     std::ostream& err);

}  // namespace velmora
