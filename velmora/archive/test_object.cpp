/*
 * Formats and reads the texts of number claims and verdicts, and works out a test's verdict
 * against an object's requirement. parseNumberClaim relies on parseNumberQuery and keeps only
 * queries that have a first part. verdictOf collects one reason for each failed check and joins
 * them after the failed text. parseVerdictKind maps back only the three bare verdict texts.
 */
#include "archive/test_object.h"

#include "record/record_texts.h"

namespace velmora {
namespace {

QString textOf(std::string_view text) {
    // Built from the view's pointer and length, so the views need no terminating null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString NumberClaim::text() const {
    const QString first = QString::number(part1);
    // A claim without a second part ends in a bare dash: part1 12 alone gives "12-", and with
    // part2 345 it gives "12-345".
    return part2 ? first + QLatin1Char('-') + QString::number(*part2) : first + QLatin1Char('-');
}

std::optional<NumberClaim> parseNumberClaim(const QString& text) {
    const std::optional<NumberQuery> query = parseNumberQuery(text);
    // A query without a first part cannot name a claim, so it gives none.
    if (!query || !query->part1) {
        return std::nullopt;
    }
    return NumberClaim{*query->part1, query->part2};
}

QString verdictOf(const TestRequirement& requirement, const VerdictValues& test) {
    if (!requirement.isSet()) {
        return textOf(noRequirementText);
    }
    QStringList reasons;
    // Only an outcome of index 0 passes this check; an absent outcome compares unequal to 0, so it
    // adds the reason too.
    if (test.outcome != 0) {
        reasons << QStringLiteral("试验未完成");
    }
    // Each check applies only when its bound is set; with minVoltage 5000, a testVoltage of 4999
    // adds this reason and 5000 does not.
    if (requirement.minVoltage && test.testVoltage < *requirement.minVoltage) {
        reasons << QStringLiteral("电压不足");
    }
    if (requirement.minHoldSeconds && test.holdSeconds < *requirement.minHoldSeconds) {
        reasons << QStringLiteral("耐压时间不足");
    }
    // Both bounds are inclusive: a frequency equal to minFrequency or maxFrequency passes.
    if ((requirement.minFrequency && test.frequency < *requirement.minFrequency) ||
        (requirement.maxFrequency && test.frequency > *requirement.maxFrequency)) {
        reasons << QStringLiteral("频率超出范围");
    }
    if (reasons.isEmpty()) {
        return textOf(passedText);
    }
    // Reasons keep the order of the checks above, so a short voltage and a short hold give the
    // failed text, "：", the voltage reason, "、", then the hold reason.
    return textOf(failedText) + QStringLiteral("：") + reasons.join(QStringLiteral("、"));
}

std::optional<VerdictKind> parseVerdictKind(const QString& text) {
    // Only an exact whole text matches, so a failed verdict that carries reasons after "：" gives
    // nothing here.
    if (text == textOf(passedText)) {
        return VerdictKind::passed;
    }
    if (text == textOf(failedText)) {
        return VerdictKind::failed;
    }
    if (text == textOf(noRequirementText)) {
        return VerdictKind::noRequirement;
    }
    return std::nullopt;
}

}  // namespace velmora
