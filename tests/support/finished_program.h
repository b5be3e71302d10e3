#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace velmora::testing {

// How a program run by a test ended: its exit status (-1 when it did not end in time and was
// killed), and what it wrote.
struct Finished {
    int status;
    std::string out;
    std::string err;
};

// Runs a started `process` to its end, or kills it after `milliseconds`.
inline Finished finish(QProcess& process, int milliseconds, const QString& what) {
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        return {-1, "",
                what.toStdString() + " did not end within " + std::to_string(milliseconds / 1000) +
                    " s"};
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

}  // namespace velmora::testing
