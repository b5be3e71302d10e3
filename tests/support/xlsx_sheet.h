#pragma once

#include <QFile>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace velmora::testing {

// One cell of a worksheet as the file stores it.
struct XlsxCell {
    QString text;         // the string, or the number as written
    bool number = false;  // stored as a number, not as a string
    QString format;       // its number format's code, "" for the general one
};
using XlsxRows = std::vector<std::vector<XlsxCell>>;

// One part of an .xlsx workbook, read from the zip archive by its central directory and inflated
// with zlib; empty, with a failure, when it is not there. No unzip program: under Wine there is
// none to start.
inline QByteArray xlsxPart(const QString& workbook, const QString& part) {
    QFile file(workbook);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << workbook.toStdString();
    const QByteArray zip = file.readAll();
    const auto u16 = [&zip](qsizetype at) {
        return qFromLittleEndian<quint16>(zip.constData() + at);
    };
    const auto u32 = [&zip](qsizetype at) {
        return qFromLittleEndian<quint32>(zip.constData() + at);
    };
    // The end of the central directory: its last record, with no comment after it.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size()) {
        ADD_FAILURE() << "no zip archive: " << workbook.toStdString();
        return {};
    }
    qsizetype entry = u32(end + 16);
    for (int i = 0; i < u16(end + 10) && entry + 46 <= zip.size(); ++i) {
        const quint16 method = u16(entry + 10);
        const quint32 packedSize = u32(entry + 20);
        const quint32 size = u32(entry + 24);
        const quint16 nameLength = u16(entry + 28);
        const QByteArray name = zip.mid(entry + 46, nameLength);
        const qsizetype local = u32(entry + 42);
        entry += 46 + nameLength + u16(entry + 30) + u16(entry + 32);
        if (name != part.toUtf8()) {
            continue;
        }
        if (local + 30 > zip.size()) {
            ADD_FAILURE() << part.toStdString() << " lies outside " << workbook.toStdString();
            return {};
        }
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        if (data + qsizetype(packedSize) > zip.size()) {
            ADD_FAILURE() << part.toStdString() << " is cut short in " << workbook.toStdString();
            return {};
        }
        const QByteArray packed = zip.mid(data, packedSize);
        if (method == 0) {
            return packed;
        }
        QByteArray unpacked(qsizetype(size), Qt::Uninitialized);
        z_stream stream{};
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
        stream.avail_in = packedSize;
        stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
        stream.avail_out = size;
        // Raw deflate, as zip stores it.
        const bool inflated = method == 8 && inflateInit2(&stream, -MAX_WBITS) == Z_OK &&
                              inflate(&stream, Z_FINISH) == Z_STREAM_END;
        inflateEnd(&stream);
        EXPECT_TRUE(inflated && stream.total_out == size) << part.toStdString();
        return unpacked;
    }
    ADD_FAILURE() << workbook.toStdString() << " holds no " << part.toStdString();
    return {};
}

// The number format code of each cell style of a workbook, by the style's index; the built-in
// formats that a workbook does not spell out are named by their number, "#14".
inline std::vector<QString> xlsxStyleFormats(const QString& workbook) {
    QXmlStreamReader xml(xlsxPart(workbook, QStringLiteral("xl/styles.xml")));
    QHash<QString, QString> codes;
    std::vector<QString> formats;
    bool inCellStyles = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("numFmt")) {
            codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toString(),
                         xml.attributes().value(QLatin1String("formatCode")).toString());
        } else if (xml.name() == QLatin1String("cellXfs")) {
            inCellStyles = xml.isStartElement();
        } else if (inCellStyles && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
            const QString id = xml.attributes().value(QLatin1String("numFmtId")).toString();
            formats.push_back(id.isEmpty() || id == QLatin1String("0")
                                  ? QString()
                                  : codes.value(id, QLatin1Char('#') + id));
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return formats;
}

// The column index of a cell reference: "C7" is 2.
inline std::size_t xlsxColumnOf(QStringView reference) {
    std::size_t column = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            break;
        }
        column = column * 26 + static_cast<std::size_t>(c.unicode() - 'A' + 1);
    }
    return column - 1;
}

// The first worksheet of an .xlsx workbook, read back by `unzip` and Qt's XML reader: its rows
// in order, each row's cells at their columns (a cell the file leaves out is an empty text).
// Strings are read inline, as a workbook written in constant memory stores them.
inline XlsxRows firstSheetOf(const QString& workbook) {
    const std::vector<QString> formats = xlsxStyleFormats(workbook);
    QXmlStreamReader xml(xlsxPart(workbook, QStringLiteral("xl/worksheets/sheet1.xml")));
    XlsxRows rows;
    XlsxCell* cell = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
            rows.emplace_back();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const std::size_t column = xlsxColumnOf(attributes.value(QLatin1String("r")));
            std::vector<XlsxCell>& row = rows.back();
            if (row.size() <= column) {
                row.resize(column + 1);
            }
            cell = &row[column];
            const QStringView type = attributes.value(QLatin1String("t"));
            cell->number = type.isEmpty() || type == QLatin1String("n");
            const auto style = static_cast<std::size_t>(
                attributes.value(QLatin1String("s")).toString().toULongLong());
            cell->format = style < formats.size() ? formats[style] : QString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            cell = nullptr;
        } else if (cell != nullptr && xml.isStartElement() &&
                   (xml.name() == QLatin1String("t") || xml.name() == QLatin1String("v"))) {
            cell->text += xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

}  // namespace velmora::testing
