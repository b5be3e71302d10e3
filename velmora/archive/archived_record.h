#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "archive/record_order.h"
#include "record/test_record.h"

namespace velmora {

// The searchable values of a record, taken from the texts the decoder made of it.
struct TypedFields {
    qint64 testTime = 0;  // YYYYMMDDhhmmss
    int numberPart1 = 0;
    int numberPart2 = 0;
    int mode = 0;                // the index of its text in modeTexts
    std::optional<int> outcome;  // the index of its text in outcomeTexts; none for the empty text
    int frequency = 0;           // hundredths of a hertz
    int lvOutput = 0;            // volts
    int testVoltage = 0;         // hundredths of a kilovolt
    int lvCurrent = 0;           // tenths of an ampere
    int inductance = 0;          // tenths of a henry
    int capacitance = 0;         // tenths of a microfarad
    qint64 holdSeconds = 0;
};

TypedFields typedFields(const TestRecord& record);

// One record as a search of the archive gives it.
struct ArchivedRecord {
    QByteArray raw;  // the 40 bytes as they were read
    // The backup file that first brought it, as it was added: its full path, or only its name in
    // an archive made before the folder was kept.
    QString backupPath;
    RecordKey key;  // its place in the search's order, the record's id last
    // The test object it is of, and its verdict against that object's requirement; both empty
    // for a test of no object.
    QString objectName;
    QString verdict;
    qint64 id() const { return key.back(); }
    // The backup's file name alone, as lists show it.
    QString backupName() const { return QFileInfo(backupPath).fileName(); }
};

// Decodes archived records with the import's decoder, into display texts as the record list and
// the detail window show them.
class ArchivedRecordDecoder {
  public:
    // Nothing when the bytes no longer decode (not 40 bytes, or a value too wide).
    std::optional<TestRecord> decode(const QByteArray& raw);

  private:
    RecordTable scratch_;
};

}  // namespace velmora
