// Exports one report of a fixed record as Velmora would from the given program folder, without
// any window: the way to time an export from the command line, and to export through an
// installed template and into the user's documents. Exit status 0 only for a verified report; a
// failure is told on stderr in the operator's words.
#include <iostream>

#include "office/office_start.h"
#include "report/report_writer.h"
#include "report/standard_report_locations.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: velmora-export-once PROGRAM_FOLDER\n";
        return 2;
    }
    using velmora::Column;
    velmora::TestRecord record;
    const std::pair<Column, const char*> texts[] = {
        {Column::year, "2011"},
        {Column::month, "07"},
        {Column::day, "04"},
        {Column::hour, "09"},
        {Column::minute, "30"},
        {Column::second, "15"},
        {Column::numberPart1, "012"},
        {Column::numberPart2, "345"},
        {Column::result, "试验完成"},
        {Column::mode, "自动方式"},
        {Column::frequency, "50.05HZ"},
        {Column::lvOutput, "120V"},
        {Column::testVoltage, "10.50kV"},
        {Column::lvCurrent, "3.5A"},
        {Column::inductance, "45.6H"},
        {Column::capacitance, "7.8uF"},
        {Column::holdHours, "0"},
        {Column::holdMinutes, "5"},
        {Column::holdSeconds, "30"},
    };
    for (const auto& [column, text] : texts) {
        record[column] = text;
    }
    try {
        const velmora::ReportLocations locations =
            velmora::standardReportLocations(QString::fromLocal8Bit(argv[1]));
        std::cout << velmora::writeReport(record, locations.templateFile, locations.reportFolder,
                                          velmora::startInstalledOffice)
                  << "\n";
    } catch (const std::exception& failure) {
        std::cerr << velmora::reportNotExportedMessage(failure.what()) << "\n";
        return 1;
    }
    return 0;
}
