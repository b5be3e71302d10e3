/*
 * Converts requirement values between their stored integers and the texts the operator reads and
 * types: hundredths with two decimals, withstand times as H:MM:SS, and a requirement's set parts
 * joined into one line. Parsing uses only regular expressions and integer arithmetic, and each
 * parser gives nothing rather than a partial value.
 */
#include "archive/requirement_texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora {

QString hundredthsText(qint64 hundredths) {
    // Integer division and remainder split 5250 into 52 and 50; the remainder is padded to two
    // digits, so 5205 reads 52.05.
    return QStringLiteral("%1.%2")
        .arg(hundredths / 100)
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> parseHundredths(const QString& text) {
    // Seven digits at most: far beyond any test set, and never past a qint64.
    static const QRegularExpression number(QStringLiteral(R"(^(\d{1,7})(?:\.(\d{1,2}))?$)"));
    const QRegularExpressionMatch match = number.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // A missing or single decimal is padded on the right: "52.5" gives "50" and "52" gives "00",
    // so both become 5250, like "52.50".
    const QString decimals = match.captured(2).leftJustified(2, QLatin1Char('0'));
    const qint64 value = match.captured(1).toLongLong() * 100 + decimals.toLongLong();
    // The pattern alone allows up to 999999999; this rejects anything past 65535, so "655.36"
    // gives nothing.
    if (value > largestRecordedHundredths) {
        return std::nullopt;
    }
    return value;
}

QString holdTimeText(qint64 seconds) {
    // Hours are neither wrapped nor padded: 3725 seconds gives 1:02:05.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> parseHoldTime(const QString& text) {
    static const QRegularExpression time(QStringLiteral(R"(^(\d{1,5}):([0-5]\d):([0-5]\d)$)"));
    const QRegularExpressionMatch match = time.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
           match.captured(3).toLongLong();
}

QString requirementText(const TestRequirement& requirement) {
    QStringList parts;
    if (requirement.minVoltage) {
        parts << QStringLiteral("电压≥%1kV").arg(hundredthsText(*requirement.minVoltage));
    }
    if (requirement.minHoldSeconds) {
        parts << QStringLiteral("耐压≥%1").arg(holdTimeText(*requirement.minHoldSeconds));
    }
    const auto& low = requirement.minFrequency;
    const auto& high = requirement.maxFrequency;
    if (low && high) {
        parts << QStringLiteral("频率%1–%2Hz").arg(hundredthsText(*low), hundredthsText(*high));
    } else if (low) {
        parts << QStringLiteral("频率≥%1Hz").arg(hundredthsText(*low));
    } else if (high) {
        parts << QStringLiteral("频率≤%1Hz").arg(hundredthsText(*high));
    }
    return parts.isEmpty() ? QString::fromUtf8(noRequirementText)
                           : parts.join(QStringLiteral("，"));
}

}  // namespace velmora
