/*
 * Checks detailTexts against records built by encoding fields into backup-file bytes and decoding
 * them again, so every expectation passes through both the encoder and the decoder.
 */
#include "viewer/detail_texts.h"

#include <gtest/gtest.h>

#include "record/record_decoder.h"
#include "record/record_encoder.h"

namespace velmora {
namespace {

TestRecord decoded(const RecordFields& fields) {
    // One zero byte is appended after the encoded record, as sampleTable does, before decoding
    // into row 0.
    auto bytes = backupFileBytes({fields});
    bytes.push_back(0);
    RecordTable table;
    EXPECT_TRUE(decodeRecord(bytes, 0, table, 0));
    return table.row(0);
}

TEST(DetailTexts, ExampleRecordInLabelOrder) {
    const std::array<std::string, detailTextCount> expected = {
        "012-345", "2011-0704/09-3015", "自动方式", "试验完成", "50.05HZ", "120V", "10.50kV",
        "3.5A",    "0时5分30秒",        "45.6H",    "7.8uF"};
    // Default RecordFields give the example record, and the expected texts follow the label order
    // 0 to 10.
    EXPECT_EQ(detailTexts(decoded({})), expected);
}

TEST(DetailTexts, ModeAndOutcomeAreNotSwapped) {
    RecordFields fields;
    // With outcome 2 and mode 1, the mode text must appear at index 2 and the outcome text at
    // index 3.
    fields.outcome = 2;
    fields.mode = 1;
    const auto texts = detailTexts(decoded(fields));
    EXPECT_EQ(texts[2], "手动方式");
    EXPECT_EQ(texts[3], "升压不成功");
}

TEST(DetailTexts, NeverWrittenOutcomeGivesAnEmptyLabel) {
    RecordFields fields;
    // Outcome 3 yields an empty outcome text, while the number field still decodes.
    fields.outcome = 3;
    const auto texts = detailTexts(decoded(fields));
    EXPECT_EQ(texts[3], "");
    EXPECT_EQ(texts[0], "012-345");
}

TEST(DetailTexts, EmptyRowGivesOnlyTheSeparators) {
    const std::array<std::string, detailTextCount> expected = {"-", "-/-", "",       "", "", "",
                                                               "",  "",    "时分秒", "", ""};
    // A default TestRecord has empty fields, so only the literal separators of the joined texts
    // remain.
    EXPECT_EQ(detailTexts(TestRecord{}), expected);
}

}  // namespace
}  // namespace velmora
