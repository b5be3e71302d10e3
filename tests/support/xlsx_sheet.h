#pragma once

#include <QProcess>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <vector>

namespace velmora::testing {

// One cell of a worksheet as the file stores it.
struct XlsxCell {
    QString text;         // the string, or the number as written
    bool number = false;  // stored as a number, not as a string
};
using XlsxRows = std::vector<std::vector<XlsxCell>>;

// The first worksheet of an .xlsx workbook, read back by `unzip` and Qt's XML reader: its rows
// in order, each row's cells in order (a workbook written row by row leaves no gaps). Strings
// are read inline, as a workbook written in constant memory stores them.
inline XlsxRows firstSheetOf(const QString& workbook) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {"-p", workbook, "xl/worksheets/sheet1.xml"});
    const bool ended = unzip.waitForFinished(30000);
    EXPECT_TRUE(ended && unzip.exitCode() == 0) << unzip.readAllStandardError().toStdString();
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    XlsxRows rows;
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
            rows.emplace_back();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            const QStringView type = xml.attributes().value(QLatin1String("t"));
            rows.back().push_back({{}, type.isEmpty() || type == QLatin1String("n")});
            inCell = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            inCell = false;
        } else if (inCell && xml.isStartElement() &&
                   (xml.name() == QLatin1String("t") || xml.name() == QLatin1String("v"))) {
            rows.back().back().text += xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

}  // namespace velmora::testing
