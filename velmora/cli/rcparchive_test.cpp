// rcparchive as scripts run it: its exit statuses, its output and its messages.
#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "record/record_encoder.h"
#include "support/finished_program.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

using testing::Finished;

class RcparchiveTest : public ::testing::Test {
  protected:
    // The backups folder holds a copy of the sample and a damaged file of four records numbered
    // 900 to 903.
    void SetUp() override {
        std::filesystem::create_directories(scratch_.path() / "backups" / "old");
        std::filesystem::copy_file(SAMPLE_BACKUP, scratch_.path() / "backups" / "demo.rcp");
        std::vector<RecordFields> records(4);
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].numberPart2 = static_cast<std::uint16_t>(900 + i);
        }
        // An hour of 100 makes the fourth record undecodable, so the file yields three records and
        // an error at record 4. With the sample's 36, that gives the 39 expected below.
        records[3].hour = 100;
        const auto bytes = backupFileBytes(records);
        std::ofstream(scratch_.path() / "backups" / "old" / "damaged.rcp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // With a prefix, its first entry is the program run. Its other entries come before
    // rcparchive's path and arguments, which is how setpriv runs the tool as another user.
    Finished rcparchive(QStringList args, const QStringList& prefix = {}) const {
        args.prepend(archive());
        args.prepend("--archive");
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(scratch_.path().string()));
        if (prefix.isEmpty()) {
            process.start(RCPARCHIVE, args);
        } else {
            process.start(prefix.front(), prefix.mid(1) << RCPARCHIVE << args);
        }
        return testing::finish(process, 60000, QStringLiteral("rcparchive"));
    }
    QString archive() const {
        return QString::fromStdString((scratch_.path() / "a.sqlite").string());
    }
    QString backups() const {
        return QString::fromStdString((scratch_.path() / "backups").string());
    }

    testing::ScratchFolder scratch_;
};

TEST_F(RcparchiveTest, AddsFoldersOnceAndListsWhatWasAsked) {
    const Finished first = rcparchive({"add", backups()});
    // Status 1 reports the damaged file while the other file's records are still added.
    EXPECT_EQ(first.status, 1) << "a damaged file is told in the status";
    EXPECT_NE(first.out.find("共 2 个文件，新记录 39 条，已知记录 0 条"), std::string::npos)
        << first.out;
    EXPECT_NE(first.err.find("damaged.rcp：备份文件在第 4 条记录"), std::string::npos) << first.err;

    // A file already stored is reported as known and ends with status 0.
    const Finished again = rcparchive({"add", backups() + "/demo.rcp"});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("demo.rcp：早已在档案中"), std::string::npos) << again.out;

    struct Listing {
        QStringList args;
        std::string firstLine;
        std::size_t lines;
    };
    // Only the start of each first line is compared, so a long line need only match as far as
    // firstLine goes. "--number -901" leaves the first part open; the CSV case counts its header
    // plus one row.
    const Listing listings[] = {
        {{"list"},
         "012-900  2011-07-04 09:30:15  自动方式  试验完成  50.05HZ  120V  10.50kV  3.5A  "
         "0时5分30秒  45.6H  7.8uF  damaged.rcp",
         39},
        {{"list", "--from", "2026-11-18", "--number", "3-"},
         "003-107  2026-11-18 10:20:09  自动方式  未找到谐振点  0.00HZ  0V  0.00kV  0.0A  "
         "0时0分0秒  "
         "100.0H  0.1uF  demo.rcp",
         4},
        {{"list", "--to", "2011-07-04", "--number", "-901"}, "012-901", 1},
        {{"list", "--from", "2026-11-19"}, "", 0},
        {{"list", "--mode", "手动方式", "--number", "5-"},
         "005-115  2026-11-18 14:50:37  手动方式  试验完成",
         6},
        {{"list", "--outcome", "升压不成功"},
         "004-112  2026-11-18 13:55:42  自动方式  升压不成功",
         2},
        {{"list", "--mode", "手动方式", "--outcome", "未找到谐振点"}, "005-118", 1},
        {{"list", "--outcome", "试验完成", "--to", "2011-07-04"}, "012-900", 3},
        {{"list", "--number", "9-133", "--csv"},
         "year,month,day,hour,minute,second,numberPart1,numberPart2,result,mode,frequency,"
         "lvOutput,testVoltage,lvCurrent,inductance,capacitance,holdHours,holdMinutes,"
         "holdSeconds,backup,试品,判定\r",
         2},
    };
    for (const Listing& listing : listings) {
        const Finished run = rcparchive(listing.args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Counting '\n' counts CSV rows too, since they end in "\r\n".
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), listing.lines) << run.out;
        if (listing.firstLine.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_EQ(run.out.substr(0, run.out.find('\n')).substr(0, listing.firstLine.size()),
                      listing.firstLine);
        }
    }
}

// A file's name reaches a spreadsheet as text, never as a formula, and a terminal as visible
// escapes, never as a control or a line of its own.
TEST_F(RcparchiveTest, NamesNeitherRunInASpreadsheetNorControlTheTerminal) {
    struct Name {
        std::string file;
        std::string printed;  // in add's and list's lines
        std::string cell;     // in list --csv
    };
    // Each case gives the file name, how it shows in plain output, and how it shows in CSV. A
    // spreadsheet-active lead gets an apostrophe and, where it holds quotes, CR or newline, RFC
    // 4180 quoting with doubled quotes. Control bytes print as visible escapes in plain lines but
    // stay raw in a CSV cell.
    const Name names[] = {
        {"=HYPERLINK(\"evil.example\",\"y\").rcp", "=HYPERLINK(\"evil.example\",\"y\").rcp",
         "\"'=HYPERLINK(\"\"evil.example\"\",\"\"y\"\").rcp\""},
        {"+1.rcp", "+1.rcp", "'+1.rcp"},
        {"-2.rcp", "-2.rcp", "'-2.rcp"},
        {"@3.rcp", "@3.rcp", "'@3.rcp"},
        {"\t4.rcp", "\\t4.rcp", "'\t4.rcp"},
        {"\r5.rcp", "\\r5.rcp", "\"'\r5.rcp\""},
        {"\x1b]0;owned\x07\x1b[2J6.rcp", "\\x1b]0;owned\\x07\\x1b[2J6.rcp",
         "\x1b]0;owned\x07\x1b[2J6.rcp"},
        {"a\n012-900  fake 7.rcp", "a\\n012-900  fake 7.rcp", "\"a\n012-900  fake 7.rcp\""},
        {"c1\xc2\x9b"
         "2J8.rcp",
         "c1\\u009b2J8.rcp",
         "c1\xc2\x9b"
         "2J8.rcp"},
    };
    const std::filesystem::path folder = scratch_.path() / "named";
    std::filesystem::create_directories(folder);
    // The files get record numbers counting up from 500 in the order of `names`. The number filter
    // below relies on that.
    int first = 500;
    for (const Name& name : names) {
        const auto bytes = backupFileBytes(numbered(first++, 1));
        std::ofstream(folder / name.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const Finished added = rcparchive({"add", QString::fromStdString(folder.string())});
    EXPECT_EQ(added.status, 0) << added.err;
    const Finished listed = rcparchive({"list"});
    for (const Name& name : names) {
        // add prints each file as its full path. (folder / "") supplies the trailing separator
        // before the printed name.
        EXPECT_NE(added.out.find((folder / "").string() + name.printed + "：新记录 1 条"),
                  std::string::npos)
            << name.printed << " in " << added.out;
        // The pointer difference is the name's index: the third entry is looked up as -502.
        const std::string number = std::to_string(&name - names + 500);
        const Finished line =
            rcparchive({"list", "--number", QString::fromStdString("-" + number)});
        // One line only: an escaped newline in the name cannot start a fake record line.
        EXPECT_EQ(std::count(line.out.begin(), line.out.end(), '\n'), 1) << line.out;
        EXPECT_TRUE(line.out.ends_with("  " + name.printed + "\n")) << line.out;
        const Finished cell =
            rcparchive({"list", "--csv", "--number", QString::fromStdString("-" + number)});
        // The backup's cell, then the empty object and verdict of a test of no object.
        EXPECT_TRUE(cell.out.ends_with("," + name.cell + ",,\r\n")) << cell.out;
    }
    // Neither whole output may hold a raw escape, bell, CR or tab.
    for (const std::string& printed : {added.out, listed.out}) {
        EXPECT_EQ(printed.find_first_of("\x1b\x07\r\t"), std::string::npos) << printed;
    }
}

// Opening a FIFO waits for a writer and reading a device may never end: both are refused at
// once, in the words rcpdump uses, and the other files are added.
TEST_F(RcparchiveTest, AnythingButARegularFileIsRefusedAtOnce) {
    const std::string fifo = (scratch_.path() / "pipe.rcp").string();
    // A FIFO would block an open until a writer came, so refusing it without opening is what the
    // test checks.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& special : {fifo, std::string("/dev/zero")}) {
        const Finished run =
            rcparchive({"add", QString::fromStdString(special), backups() + "/demo.rcp"});
        EXPECT_EQ(run.status, 1) << run.err;
        // The path appears twice: once as the file reported and once inside the reason.
        EXPECT_NE(run.err.find("rcparchive: " + special + "：不是普通文件：" + special + "\n"),
                  std::string::npos)
            << run.err;
        // The regular file after the special one is still processed: the summary counts both
        // files.
        EXPECT_NE(run.out.find("共 2 个文件"), std::string::npos) << run.out;
    }
}

// A file without a single record is no backup: it is refused by name, nothing of it is stored,
// and the files after it are still added.
TEST_F(RcparchiveTest, AFileWithoutRecordsIsRefusedAndTheOthersGoOn) {
    std::vector<RecordFields> undecodable(2);
    undecodable[0].hour = 100;
    // 1 MiB of pseudo-random bytes from the fixed seed 25, so every run writes the same file.
    std::string random(1 << 20, '\0');
    std::mt19937 generator(25);
    for (char& byte : random) {
        byte = static_cast<char>(generator());
    }
    const auto bytesOf = [](const std::vector<std::uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    struct NotABackup {
        const char* name;
        std::string bytes;
        const char* told;
    };
    // The first four inputs fail at the start marker. bad-first.rcp has a marker, but its first
    // record holds an hour of 100, so it is refused as no backup, not as a damaged one.
    const NotABackup inputs[] = {
        {"empty.rcp", "", "没有试验记录：文件开头没有记录标记"},
        {"notes.txt", "试验记录：12-345 良好\n", "没有试验记录：文件开头没有记录标记"},
        {"random.bin", random, "没有试验记录：文件开头没有记录标记"},
        {"no-backup.rcp", bytesOf(backupFileBytes({})), "没有试验记录：文件开头没有记录标记"},
        {"bad-first.rcp", bytesOf(backupFileBytes(undecodable)),
         "不是备份文件：第 1 条记录无法解码（有数值超出它的栏宽）"},
    };
    for (const NotABackup& input : inputs) {
        const std::string file = (scratch_.path() / input.name).string();
        std::ofstream(file, std::ios::binary) << input.bytes;
        const Finished run =
            rcparchive({"add", QString::fromStdString(file), backups() + "/demo.rcp"});
        EXPECT_EQ(run.status, 1) << input.name << ": " << run.err;
        EXPECT_NE(run.err.find("rcparchive: " + file + "：" + input.told), std::string::npos)
            << input.name << ": " << run.err;
        // A refused file is never named on stdout, so it is not reported as added.
        EXPECT_EQ(run.out.find(file), std::string::npos) << input.name << ": " << run.out;
        EXPECT_NE(run.out.find("共 2 个文件"), std::string::npos) << input.name << ": " << run.out;
    }
    // After five runs that each also added demo.rcp, only that one file is stored.
    const Finished check = rcparchive({"check"});
    EXPECT_NE(check.out.find("备份文件：1\n"), std::string::npos) << check.out;
}

TEST_F(RcparchiveTest, RecordsPastTheLimitAreNotedAsRcpdumpNotesThem) {
    // 3201 records is one more than the 3200 read.
    const auto bytes = backupFileBytes(std::vector<RecordFields>(3201));
    const std::string file = (scratch_.path() / "full.rcp").string();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const Finished run = rcparchive({"add", QString::fromStdString(file)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("rcparchive: " + file +
                           "：文件中的记录超过 3200 条；第 3200 条之后的记录被忽略\n"),
              std::string::npos)
        << run.err;
    // All records are default-built and identical, so of the 3200 read, the first is new and the
    // other 3199 are known.
    EXPECT_NE(run.out.find("已知记录 3199 条"), std::string::npos) << run.out;
}

// After "--" a file named like an option is a file; before it, an unknown option.
TEST_F(RcparchiveTest, AddTakesDoubleDashAsTheEndOfOptions) {
    std::filesystem::copy_file(SAMPLE_BACKUP, scratch_.path() / "-x.rcp");
    // Without "--", "add -x.rcp" ends with status 2 (see the wrong-arguments test).
    const Finished run = rcparchive({"add", "--", "-x.rcp"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("-x.rcp：新记录 36 条"), std::string::npos) << run.out;
}

// The log of an add whose output goes to a file holds every file finished before it was killed.
TEST_F(RcparchiveTest, AKilledAddKeepsTheLogOfTheFilesItFinished) {
    // Storing demo.rcp first lets the killed run report it as known without needing the write
    // lock.
    ASSERT_EQ(rcparchive({"add", backups() + "/demo.rcp"}).status, 0);
    std::ofstream(scratch_.path() / "notes.txt") << "no backup\n";
    {
        // Holds the archive's write lock: the add waits at its third file.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(archive());
        ASSERT_TRUE(holder.open());
        // BEGIN IMMEDIATE takes SQLite's write lock on the archive. The add's third file,
        // damaged.rcp, has new records and must wait for it.
        ASSERT_TRUE(QSqlQuery(holder).exec("BEGIN IMMEDIATE"));

        const std::string log = (scratch_.path() / "add.log").string();
        QProcess adding;
        adding.setStandardOutputFile(QString::fromStdString(log));
        adding.setWorkingDirectory(QString::fromStdString(scratch_.path().string()));
        // Reading stderr lets the loop below watch for notes.txt's refusal while stdout goes to
        // the log file.
        adding.setReadChannel(QProcess::StandardError);
        adding.start(RCPARCHIVE, {"--archive", archive(), "add", backups() + "/demo.rcp",
                                  "notes.txt", backups() + "/old/damaged.rcp"});
        QByteArray told;
        // The second file's refusal is told after the first file's line was written.
        while (!told.contains("notes.txt：") && adding.waitForReadyRead(30000)) {
            told += adding.readAll();
        }
        // The kill comes while the add waits on the lock. The log shows only what had already been
        // written out before.
        adding.kill();
        adding.waitForFinished(30000);
        EXPECT_TRUE(told.contains("notes.txt：")) << told.toStdString();
        std::ifstream written(log);
        const std::string logged((std::istreambuf_iterator<char>(written)), {});
        // The log holds exactly the first file's line; the refusal went to stderr, not to the log.
        EXPECT_EQ(logged, backups().toStdString() + "/demo.rcp：早已在档案中\n");
    }
    // Qt wants every QSqlDatabase object of a connection destroyed before removeDatabase, which is
    // why the holder lived in the block above.
    QSqlDatabase::removeDatabase("holder");
}

// A script's log names the archive used; a mistyped configuration is refused, never replaced by
// the private archive.
TEST_F(RcparchiveTest, NamesTheArchiveItUsesAndRefusesAMistypedConfiguration) {
    const Finished named = rcparchive({"add", backups() + "/demo.rcp"});
    EXPECT_EQ(named.status, 0) << named.err;
    // A successful run's stderr is exactly the line naming the archive used.
    EXPECT_EQ(named.err, "rcparchive: 试验记录档案：" + archive().toStdString() + "\n");

    const auto config = scratch_.path() / "config" / "velmora";
    std::filesystem::create_directories(config);
    std::ofstream(config / "velmora.conf") << "[archive]\ndatabase=velmora, host=db\n";
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The parent of config is the scratch "config" folder, so the file is found at
    // $XDG_CONFIG_HOME/velmora/velmora.conf.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.parent_path().string()));
    environment.insert("XDG_DATA_HOME",
                       QString::fromStdString((scratch_.path() / "data").string()));
    process.setProcessEnvironment(environment);
    process.start(RCPARCHIVE, {"add", backups() + "/demo.rcp"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(
        process.readAllStandardError().toStdString(),
        "rcparchive: " + (config / "velmora.conf").string() +
            " 第 2 行：“database”的值“velmora, host=db”中有逗号，会被读作几个值；一行只写一项，"
            "或把值放在双引号中\n");
    // XDG_DATA_HOME's folder must stay absent: the refusal creates no archive there.
    EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "data"));
}

TEST_F(RcparchiveTest, WrongArgumentsAndMissingArchivesEndWithStatusTwo) {
    // Each is a usage error: bad or partial dates, an option-like file name without "--", an
    // unknown sort option or mode, a missing or repeated value, an extra argument to check, and an
    // unknown command.
    const QStringList wrong[] = {
        {},
        {"add"},
        {"list", "--from", "2026-13-01"},
        {"list", "--from", "2026/11/18"},
        {"list", "--from", "2026-11-18T00"},
        {"list", "--to", "2026-1-18"},
        {"add", "-x.rcp"},
        {"list", "--number", "abc"},
        {"list", "--sort"},
        {"list", "--mode", "auto"},
        {"list", "--outcome"},
        {"list", "--outcome", "试验完成", "--outcome", "升压不成功"},
        {"check", "extra"},
        {"remove", "x"},
    };
    for (const QStringList& args : wrong) {
        const Finished run = rcparchive(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_NE(run.err.find("用法：rcparchive"), std::string::npos);
    }
    // Listing a missing archive ends with status 2 and must not create it.
    const Finished missing = rcparchive({"list"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("没有找到试验记录档案"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(archive().toStdString()));
}

TEST_F(RcparchiveTest, AReadOnlyArchiveIsSearchedButNotAddedTo) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "running as another user needs root";
    }
    ASSERT_EQ(rcparchive({"add", backups() + "/demo.rcp"}).status, 0);
    // 0755 lets nobody enter and read the scratch folder but not create files in it.
    std::filesystem::permissions(scratch_.path(), std::filesystem::perms(0755));
    const QStringList nobody = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};

    const Finished list = rcparchive({"list", "--number", "1"}, nobody);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3);
    // Adding as nobody is refused with status 2, while list and check still succeed.
    const Finished add = rcparchive({"add", backups() + "/old/damaged.rcp"}, nobody);
    EXPECT_EQ(add.status, 2);
    EXPECT_NE(add.err.find("是只读的：可以查找，不能添加"), std::string::npos) << add.err;
    EXPECT_EQ(rcparchive({"check"}, nobody).status, 0);
}

TEST_F(RcparchiveTest, TellsItsVersionAndUsage) {
    QProcess process;
    process.start(RCPARCHIVE, {"--version"});
    process.waitForFinished();
    // The expected line holds the build's VELMORA_VERSION, so it holds for any version.
    EXPECT_EQ(process.readAllStandardOutput(), "rcparchive (Velmora) " VELMORA_VERSION "\n");
    process.start(RCPARCHIVE, {"--help"});
    process.waitForFinished();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("用法：rcparchive"));
}

}  // namespace
}  // namespace velmora
